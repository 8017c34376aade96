#pragma once

#include <QWidget>

class QLineEdit;

namespace quorlin::ui::wiki {

class WikiPromotionSheetModel;

// The name of a page the promotion will create: "+", "새 위키" and a framed field ("위키 이름")
// that writes every edit, exactly as typed, to the model's title of its "new:" key. The key
// itself never changes.
//
// Threads: GUI thread only.
class NewWikiNameEditor : public QWidget {
    Q_OBJECT

public:
    static inline const QString caption = QStringLiteral("새 위키");
    static inline const QString placeholder = QStringLiteral("위키 이름");

    NewWikiNameEditor(WikiPromotionSheetModel &model, const QString &key,
                      QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    QLineEdit *field() const { return m_field; }

private:
    QString m_key;
    QLineEdit *m_field = nullptr;
};

} // namespace quorlin::ui::wiki
