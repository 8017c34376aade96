#pragma once

// How bench_scale works the program's window from outside, as a user does: xdotool for keys,
// the pointer and the window's place, xwd for what the window shows.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::bench {

// Runs a command line; its whole standard output.
inline QByteArray commandOutput(const QByteArray &command)
{
    QByteArray output;
    if (FILE *pipe = popen(command.constData(), "r")) {
        char buffer[65536];
        std::size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, qsizetype(read));
        pclose(pipe);
    }
    return output;
}

// Runs an xdotool command line; its first output line (empty on failure).
inline QString xdotool(const QString &arguments)
{
    const QByteArray output = commandOutput("xdotool " + arguments.toUtf8() + " 2>/dev/null");
    return QString::fromUtf8(output).section(u'\n', 0, 0).trimmed();
}

// pid's window once it is mapped, asked every 5 ms for at most timeout (xdotool's own --sync
// asks twice a second, too seldom to press a key as the window maps); empty when none turned up.
inline QString visibleWindow(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(300))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const QString window = xdotool(QStringLiteral("search --onlyvisible --pid %1").arg(pid));
        if (!window.isEmpty())
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// Focuses pid's window once it is mapped; its id, empty when no window turned up.
inline QString focusWindow(pid_t pid)
{
    const QString window = xdotool(QStringLiteral("search --sync --onlyvisible --pid %1").arg(pid));
    if (!window.isEmpty())
        xdotool(QStringLiteral("windowfocus --sync ") + window);
    return window;
}

// Sends keys to pid's window once it is mapped and focused; false when no window turned up.
// Takes the focus from the program's windows to a window of another program that wakes nobody
// (xlogo), as a user who works elsewhere does. Its pid, to kill afterwards; -1 when none shows.
inline pid_t focusElsewhere()
{
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xlogo", "xlogo", static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return -1;
    // Xt programs set no _NET_WM_PID, so the window is found by its class.
    QString window;
    for (int tries = 0; tries < 600 && window.isEmpty(); ++tries) {
        window = xdotool(QStringLiteral("search --onlyvisible --class xlogo"));
        if (window.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window.isEmpty()) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    xdotool(QStringLiteral("windowactivate --sync ") + window);
    return pid;
}

inline bool sendKeys(pid_t pid, const QString &keys)
{
    if (focusWindow(pid).isEmpty())
        return false;
    xdotool(QStringLiteral("key --clearmodifiers ") + keys);
    return true;
}

// The pointer to x, y of the window (its own coordinates).
inline void movePointer(const QString &window, int x, int y)
{
    xdotool(QStringLiteral("mousemove --window %1 %2 %3").arg(window).arg(x).arg(y));
}

// The mouse wheel turned down by notches where the pointer is.
inline void wheelDown(int notches)
{
    xdotool(QStringLiteral("click --repeat %1 --delay 2 5").arg(notches));
}

struct WindowSize {
    int width = 0;
    int height = 0;
};

// The window's size; none when xdotool cannot tell.
inline std::optional<WindowSize> windowSize(const QString &window)
{
    const QByteArray output = commandOutput("xdotool getwindowgeometry --shell " + window.toUtf8() + " 2>/dev/null");
    WindowSize size;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("WIDTH="))
            size.width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            size.height = line.mid(7).toInt();
    }
    if (size.width <= 0 || size.height <= 0)
        return std::nullopt;
    return size;
}

// What the window shows, as 0xRRGGBB pixels.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The window's content through xwd (a 32-bit TrueColor dump); none when it cannot be read.
inline std::optional<Screenshot> screenshot(const QString &window)
{
    const QByteArray dump = commandOutput("xwd -silent -id " + window.toUtf8() + " 2>/dev/null");
    // The header: 25 big-endian 32-bit fields, then the window's name up to header_size, then
    // ncolors colour entries of 12 bytes, then the image.
    const auto field = [&dump](int index) -> std::uint32_t {
        const auto *bytes = reinterpret_cast<const unsigned char *>(dump.constData()) + index * 4;
        return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    };
    if (dump.size() < 100)
        return std::nullopt;
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                        bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const std::uint64_t start = std::uint64_t(headerSize) + std::uint64_t(colours) * 12;
    // Four bytes a pixel, whatever depth the server names (Xvfb's 24-bit screens say 24).
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * 4
        || start + std::uint64_t(bytesPerLine) * height > std::uint64_t(dump.size()))
        return std::nullopt;
    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.reserve(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const unsigned char *>(dump.constData()) + start + std::uint64_t(y) * bytesPerLine;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char *p = row + x * 4;
            // LSBFirst (0) puts blue first; the top byte is unused.
            const std::uint32_t pixel = byteOrder == 0
                ? std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]
                : std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
            shot.pixels.push_back(pixel);
        }
    }
    return shot;
}

// How far two pixels differ: the largest difference of their channels.
inline int colourDistance(std::uint32_t a, std::uint32_t b)
{
    int difference = 0;
    for (int shift : {0, 8, 16})
        difference = std::max(difference, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
    return difference;
}

// The first column right of x where row y's colour leaves the one at x (the edge of a panel);
// none when it never does.
inline std::optional<int> edgeRightOf(const Screenshot &shot, int x, int y)
{
    for (int at = x + 1; at < shot.width; ++at)
        if (colourDistance(shot.at(at, y), shot.at(x, y)) > 4)
            return at;
    return std::nullopt;
}

// A scroll bar's handle near the right edge, below top: the first run of at least 6 rows in
// one of the last 8 columns that differs clearly from that column's most common colour (the
// track). Its column and middle row; none when no column shows one.
inline std::optional<std::pair<int, int>> scrollHandleAtRight(const Screenshot &shot, int top)
{
    for (int x = shot.width - 1; x >= std::max(0, shot.width - 8); --x) {
        std::vector<std::uint32_t> column;
        for (int y = top; y < shot.height; ++y)
            column.push_back(shot.at(x, y));
        if (column.empty())
            return std::nullopt;
        std::vector<std::uint32_t> sorted = column;
        std::sort(sorted.begin(), sorted.end());
        std::uint32_t track = sorted.front();
        std::size_t best = 0;
        for (std::size_t i = 0, run = 0; i < sorted.size(); ++i) {
            run = i > 0 && sorted[i] == sorted[i - 1] ? run + 1 : 1;
            if (run > best) {
                best = run;
                track = sorted[i];
            }
        }
        for (std::size_t y = 0, run = 0; y < column.size(); ++y) {
            run = colourDistance(column[y], track) >= 24 ? run + 1 : 0;
            if (run == 6) {
                std::size_t end = y;
                while (end + 1 < column.size() && colourDistance(column[end + 1], track) >= 24)
                    ++end;
                return std::pair{x, top + int((y - 5 + end) / 2)};
            }
        }
    }
    return std::nullopt;
}

// The bands of rows between top and bottom (exclusive) where anything but the background
// (the colour at background's place) is drawn between left and right, bottom first: each a
// (top, bottom) pair of rows. Gaps under three rows belong to the band around them (the
// strokes of one line of text).
inline std::vector<std::pair<int, int>> inkBandsUpwards(const Screenshot &shot, int left, int right, int top,
                                                        int bottom, std::uint32_t background)
{
    std::vector<std::pair<int, int>> bands;
    const auto inked = [&](int y) {
        for (int x = left; x < right; ++x)
            if (colourDistance(shot.at(x, y), background) > 40)
                return true;
        return false;
    };
    for (int y = bottom - 1; y >= top; --y) {
        if (!inked(y))
            continue;
        if (!bands.empty() && bands.back().first - y <= 3)
            bands.back().first = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

} // namespace quorlin::bench
