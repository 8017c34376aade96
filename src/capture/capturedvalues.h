#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quorlin::capture {

// What the screenshot road hands to the screenshot popup. A plain value, copied into the popup.
struct CapturedScreenshot {
    QImage image;                          // the region as read back from the saved file
    QString savedPath;                     // relative to the data root, as stored in the row
    std::optional<QString> application;    // owner of the window under the pointer, else the
                                           // active window's program
    std::optional<QString> windowTitle;    // title of that window
    std::optional<QString> url;            // never filled by the screenshot road
};

// What the quick-memory road hands to the quick-note composer as its quote. A plain value.
struct CapturedText {
    QString content;                       // the selected text, possibly empty or only spaces
    std::optional<QString> application;    // program of the active window
    std::optional<QString> windowTitle;    // title of the active window
    std::optional<QString> url;            // page address; Linux offers no way to read it

    friend bool operator==(const CapturedText &, const CapturedText &) = default;
};

} // namespace quorlin::capture
