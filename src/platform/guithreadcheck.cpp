#include "platform/guithreadcheck.h"

#include "platform/threading.h"

#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

#ifdef QUORLIN_GUI_THREAD_CHECK
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace quorlin::platform {

namespace {

// The thread that must not wait, or the default id while the check is not armed.
std::atomic<std::thread::id> armedThread;
// Allowances alive on this thread.
thread_local int allowances = 0;

#ifdef QUORLIN_GUI_THREAD_CHECK
// The calling thread's stack, one frame a line, with the names of the functions: the program's
// own are not exported, so addr2line reads them from each file's symbol table, once per file.
// Best effort: a frame that cannot be named keeps its file and offset.
QString stackText()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    struct Frame {
        QString file;
        quintptr offset = 0;
        QString name;
    };
    QList<Frame> stack;
    QHash<QString, QList<qsizetype>> unnamed; // file -> frames without an exported name
    for (int i = 1; i < count; ++i) {
        Dl_info info{};
        Frame frame;
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
            frame.file = QString::fromLocal8Bit(info.dli_fname);
            frame.offset = quintptr(frames[i]) - quintptr(info.dli_fbase);
            frame.name = info.dli_sname ? QString::fromLatin1(info.dli_sname) : QString();
            if (frame.name.isEmpty())
                unnamed[frame.file].append(stack.size());
        }
        stack.append(frame);
    }
    for (auto file = unnamed.cbegin(); file != unnamed.cend(); ++file) {
        QStringList arguments{QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-e"), file.key()};
        for (const qsizetype at : file.value())
            arguments.append(QStringLiteral("0x%1").arg(stack.at(at).offset - 1, 0, 16));
        QProcess addr2line;
        addr2line.start(QStringLiteral("addr2line"), arguments);
        if (!addr2line.waitForFinished(30000))
            continue;
        // Two lines a frame: the function, then its file and line.
        const QStringList lines = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < file.value().size() && 2 * i < lines.size(); ++i)
            stack[file.value().at(i)].name = lines.at(2 * i);
    }
    QStringList lines;
    for (const Frame &frame : std::as_const(stack))
        lines.append(QStringLiteral("  %1 (%2+0x%3)")
                         .arg(frame.name.isEmpty() ? QStringLiteral("??") : frame.name,
                              frame.file.section(QLatin1Char('/'), -1))
                         .arg(frame.offset, 0, 16));
    return lines.join(QLatin1Char('\n'));
}
#endif

} // namespace

GuiThreadCheck::Allowance::Allowance()
{
    ++allowances;
}

GuiThreadCheck::Allowance::~Allowance()
{
    --allowances;
}

void GuiThreadCheck::arm()
{
#ifdef QUORLIN_GUI_THREAD_CHECK
    Q_ASSERT(isGuiThread());
    armedThread.store(std::this_thread::get_id());
#endif
}

void GuiThreadCheck::disarm()
{
    armedThread.store(std::thread::id());
}

bool GuiThreadCheck::isArmed()
{
    return armedThread.load() != std::thread::id();
}

void GuiThreadCheck::check([[maybe_unused]] Wait wait, [[maybe_unused]] const char *what,
                           [[maybe_unused]] const std::source_location &where)
{
#ifdef QUORLIN_GUI_THREAD_CHECK
    if (armedThread.load(std::memory_order_relaxed) != std::this_thread::get_id() || allowances > 0)
        return;
    const char *waited = wait == Wait::storage ? "called storage"
                         : wait == Wait::store ? "waited on a store"
                                               : "waited on work";
    qFatal("[Quorlin] The GUI thread %s once the windows were up: %s from %s (%s:%u)\n%s", waited, what, where.function_name(),
           where.file_name(), static_cast<unsigned>(where.line()), qPrintable(stackText()));
#endif
}

} // namespace quorlin::platform
