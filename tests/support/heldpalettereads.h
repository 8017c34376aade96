#pragma once

#include "ui/palette/paletteindexstore.h"

#include <future>
#include <memory>

namespace quorlin::test {

// The palette index's reads with its first build held after the partial snapshot of the newest
// memos: the wider partial read and the full read each wait until the test opens them, so a
// palette stays on the partial index for as long as a test needs. Both open at the latest when
// this goes, so no build outlives a test waiting.
class HeldPaletteReads {
public:
    explicit HeldPaletteReads(ui::palette::PaletteIndexStore::Reads reads) : m_reads(std::move(reads))
    {
        const std::shared_future<void> wider = m_wider->get_future().share();
        const std::shared_future<void> full = m_full->get_future().share();
        auto sources = m_reads.sources;
        m_reads.sources = [sources, wider](int limit) {
            if (limit > ui::palette::PaletteIndexStore::partialMemoLimit)
                wider.wait();
            return sources(limit);
        };
        auto paged = m_reads.pagedSources;
        m_reads.pagedSources = [paged, full](const auto &isCancelled, const auto &visit) {
            full.wait();
            return paged(isCancelled, visit);
        };
    }
    ~HeldPaletteReads()
    {
        openWider();
        openFull();
    }
    HeldPaletteReads(const HeldPaletteReads &) = delete;
    HeldPaletteReads &operator=(const HeldPaletteReads &) = delete;

    const ui::palette::PaletteIndexStore::Reads &reads() const { return m_reads; }
    void openWider() { open(m_wider); }
    void openFull() { open(m_full); }

private:
    static void open(std::unique_ptr<std::promise<void>> &gate)
    {
        if (gate)
            gate->set_value();
        gate.reset();
    }

    ui::palette::PaletteIndexStore::Reads m_reads;
    std::unique_ptr<std::promise<void>> m_wider = std::make_unique<std::promise<void>>();
    std::unique_ptr<std::promise<void>> m_full = std::make_unique<std::promise<void>>();
};

} // namespace quorlin::test
