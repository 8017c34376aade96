/*
 * Passes each call on to platform::GuiThreadCheck and keeps no armed state of its own.
 */
#include "storage/guithreadstorage.h"

namespace quorlin::storage {

// The m_allowance member does the work: it is built and destroyed with this object.
GuiThreadStorage::Allowance::Allowance(Exception) {}

GuiThreadStorage::Allowance::~Allowance() = default;

void GuiThreadStorage::arm()
{
    platform::GuiThreadCheck::arm();
}

void GuiThreadStorage::disarm()
{
    platform::GuiThreadCheck::disarm();
}

bool GuiThreadStorage::isArmed()
{
    return platform::GuiThreadCheck::isArmed();
}

void GuiThreadStorage::check(const char *what, const std::source_location &where)
{
    // The caller's location is handed on; otherwise the default argument would name this line.
    platform::GuiThreadCheck::check(platform::GuiThreadCheck::Wait::storage, what, where);
}

const char *GuiThreadStorage::reason(Exception exception)
{
    switch (exception) {
    case Exception::quitSaves:
        return "the quit's last saves, after the event loop, bounded by the quit's wait";
    case Exception::erasingLocalData:
        return "erasing all local data closes the database first; the program ends right after";
    }
    return "";
}

} // namespace quorlin::storage
