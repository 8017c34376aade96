#pragma once

#include "windowfixtures.h"
#include "workspace/windowid.h"
#include "workspace/workspace.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::test {

// A workspace with its change calls and usage events collected, and helpers to add torn-off
// windows to it.
class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_workspace = std::make_unique<workspace::Workspace>(m_notes.path());
        m_workspace->setOnChange(m_changes.callback());
        m_workspace->setUsageRecorder(m_usage.recorder());
    }

    workspace::WindowTabs &mainWindow() const
    {
        return *m_workspace->window(workspace::WindowId::main());
    }

    // A torn-off window holding group, adopted under a fresh id.
    workspace::WindowId addWindow(const workspace::TabGroup &group)
    {
        const workspace::WindowId id = workspace::WindowId::create();
        m_workspace->adoptWindow(std::make_unique<workspace::WindowTabs>(group, m_notes.path()),
                                 id);
        return id;
    }

    int takeChanges() { return m_changes.take(); }

    QTemporaryDir m_notes;
    ChangeCounter m_changes;
    UsageLog m_usage;
    std::unique_ptr<workspace::Workspace> m_workspace;
};

} // namespace quorlin::test
