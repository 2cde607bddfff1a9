#pragma once
// The chart control's popup menu: zoom, bar style, the drawing tools, the
// indicator groups filled from the library, the indicator list dialog,
// deleting drawings and saving the indicator list as the default.

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QStyle;
class TGP;
class TIndicators;

class TGPMenu final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIndicatorTagBase = 8000;

    // Builds the fixed items into Popup, which the control owns.
    TGPMenu(TGP* owner, QMenu* Popup);
    ~TGPMenu() override;

    // Adds the indicator items; only the first call does anything.
    void SetIndicators(const TIndicators& Library);
    // Check marks of the bar-style items, when the menu opens.
    void MenuPopup();

    QMenu* Popup() const { return FPopup; }
    // The fixed and tool items, in menu order.
    const QList<QAction*>& Items() const { return FItems; }
    QAction* Item(const QString& caption) const;
    QMenu* SubMenu(const QString& caption) const;
    // Tag of an item (position of a fixed item, 8000 + library index of an
    // indicator item, 0 for the tool items).
    static int Tag(const QAction* item);
    // Name of the indicator an item adds; empty for the other items.
    static QString IndicatorName(const QAction* item);

private:
    QAction* AddItem(QMenu* menu, const QString& caption, int tag);
    void AddIndicatorItem(QMenu* menu, const QString& name, const QString& title, int index);

    TGP* FOwner;
    QPointer<QMenu> FPopup;
    std::unique_ptr<QStyle> FStyle;
    QList<QAction*> FItems;
    std::array<QMenu*, 6> FGroups{};
    bool FFilled = false;
};
