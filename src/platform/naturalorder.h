#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace quorlin::platform {

// Orders texts the way a file manager orders names: letter case is ignored and runs of digits
// compare by their value ("img2" before "img10"), with the collation of the user's language
// (the C and POSIX locales, which have no collation, use English). Texts the collation calls
// equal ("a.txt" and "A.txt") fall back to code-point order, so the order is total and a sort
// never depends on the input order.
//
// Threads: an object is used on one thread (the collator initialises itself lazily); make one
// per thread or per sort. Construction costs some microseconds: make one per sort, not per
// comparison.
class NaturalOrder {
public:
    NaturalOrder();
    explicit NaturalOrder(const QLocale &locale);

    // Negative when a sorts before b, positive when after, 0 only for identical texts.
    int compare(QStringView a, QStringView b) const;
    // Strict weak ordering for std::sort.
    bool operator()(QStringView a, QStringView b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};

} // namespace quorlin::platform
