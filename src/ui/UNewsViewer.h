#pragma once
// Shows a news description as HTML from the feed: it loads nothing, neither
// remote nor local, and follows no links. A double-click is reported.

#include <QTextBrowser>

class TNewsViewer final : public QTextBrowser {
    Q_OBJECT
public:
    explicit TNewsViewer(QWidget* Parent = nullptr);

    // Every image, style sheet or page the text names is refused.
    QVariant loadResource(int Type, const QUrl& Name) override;

Q_SIGNALS:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
};
