/*
 * Builds the chart's popup menu from fixed captions, paints its items and passes clicks to the
 * owner's MenuItemClick. The constructor creates the fixed items, the tool items and six empty
 * group submenus; SetIndicators later fills the groups once. What an item stands for travels on
 * its QAction as dynamic properties, which Tag and IndicatorName read back. One style object
 * serves the popup and its submenus, so the destructor detaches it from them before it is freed.
 */
#include "TGPMenu.h"

#include "TGP.h"
#include "UIndicators.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Reading a property that was never set gives an invalid QVariant, so Tag yields 0 and
// IndicatorName an empty string for such an action.
const char* const kTagProp = "velTag";
const char* const kIndicatorProp = "velIndicator";
// Menus whose items get 20 pixels more than the style measures.
const char* const kMeasuredProp = "velMeasured";

const QColor kButtonFace(0xF0, 0xF0, 0xF0);
const QColor kSelPen(49, 105, 198);
const QColor kSelBrush(198, 211, 239);
const QColor kCheckBack(0xE7, 0xE7, 0xE7);

// Owner drawing of the menu items: a grey gutter of 20 pixels, white or
// blue-framed items, a red tick in a sunken square for checked ones.
class TMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                     const QWidget* widget) const override
    {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (element != CE_MenuItem || !mi) {
            QProxyStyle::drawControl(element, opt, p, widget);
            return;
        }
        DrawItem(*mi, p);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* widget) const override
    {
        // The extra 20 pixels make up for the gutter that DrawItem takes from the text area. The
        // flag is read from the menu widget, so it applies per menu, not per item.
        QSize s = QProxyStyle::sizeFromContents(type, opt, size, widget);
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (type == CT_MenuItem && mi && mi->menuItemType != QStyleOptionMenuItem::Separator && widget
            && widget->property(kMeasuredProp).toBool())
            s.rwidth() += 20;
        return s;
    }

private:
    static void DrawItem(const QStyleOptionMenuItem& mi, QPainter* p)
    {
        const bool separator = mi.menuItemType == QStyleOptionMenuItem::Separator;
        const bool selected = (mi.state & State_Selected) && !separator;
        const QRect full = mi.rect;
        // full keeps the whole item while r loses its gutter: an item 120 pixels wide leaves 100
        // for the text. DrawCheck needs full, because the tick sits in the gutter.
        QRect r = full;
        p->save();
        if (!selected) {
            p->fillRect(r, kButtonFace);
            r.setLeft(r.left() + 20);
            p->fillRect(r, Qt::white);
            if (separator) {
                p->setPen(kButtonFace);
                const int y = r.top() + r.height() / 2;
                p->drawLine(r.left(), y, r.right(), y);
            }
        } else {
            p->setPen(kSelPen);
            p->setBrush(kSelBrush);
            // An outline drawn by QPainter reaches one pixel past the rectangle's right and
            // bottom, so both shrink by one to stay inside the item.
            p->drawRect(r.adjusted(0, 0, -1, -1));
            r.setLeft(r.left() + 20);
        }
        // The tick comes after the backgrounds, which would otherwise paint over it.
        if (mi.checked && !separator)
            DrawCheck(p, full, selected);
        if (!separator) {
            QString text = mi.text, shortcut;
            // A tab splits caption and shortcut: "Open\tCtrl+O" puts "Open" on the left and
            // "Ctrl+O" right-aligned, 11 pixels from the edge.
            if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) {
                shortcut = text.mid(tab + 1);
                text = text.left(tab);
            }
            p->setPen(Qt::black);
            p->setFont(mi.font);
            p->drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
            if (!shortcut.isEmpty())
                p->drawText(r.adjusted(0, 0, -11, 0), Qt::AlignRight | Qt::AlignVCenter, shortcut);
        }
        p->restore();
    }

    static void DrawCheck(QPainter* p, const QRect& r, bool selected)
    {
        // A 20-pixel item gives side 18, so the square covers l + 1 to l + 18 and stays within the
        // gutter. Dark top and left edges against white bottom and right ones make it look sunken.
        const int l = r.left(), t = r.top(), side = r.height() - 2;
        p->fillRect(QRect(l + 1, t + 1, side, side), selected ? kButtonFace : kCheckBack);
        p->setPen(Qt::black);
        p->drawLine(l + 1, t + 1, l + side, t + 1);
        p->drawLine(l + 1, t + 1, l + 1, t + side);
        p->setPen(Qt::white);
        p->drawLine(l + 1, t + side, l + side, t + side);
        p->drawLine(l + side, t + 1, l + side, t + side);
        p->setPen(QColor(0xFF, 0, 0));
        // Three copies, each a pixel lower, thicken the tick. Its offsets are fixed and do not
        // scale with the item's height.
        for (int k = 0; k < 3; ++k) {
            const QPoint pts[] = {{l + 5, t + 8 + k}, {l + 7, t + 10 + k}, {l + 12, t + 5 + k}};
            p->drawPolyline(pts, 3);
        }
    }
};

// An entry's position, counted from 1 with separators included, becomes its tag. Inserting or
// removing an entry shifts the later tags, and the group test in the constructor relies on 14 to
// 19.
const char16_t* const kFixed[] = {u"删除指标", u"删除画线", u"-",        u"缩进",      u"-",        u"放大",
                                  u"缩小",     u"-",        u"蜡烛图",   u"美国线",    u"-",        u"画线",
                                  u"-",        u"常用指标", u"趋向类指标", u"反趋向类指标", u"能量类指标", u"压力支撑指标",
                                  u"其他指标", u"-",        u"保存模板"};
const char16_t* const kTools[] = {u"趋势线", u"阻速线", u"江恩角度线", u"黄金分割线", u"文字"};

} // namespace

TGPMenu::TGPMenu(TGP* owner, QMenu* Popup) : QObject(owner), FOwner(owner), FPopup(Popup), FStyle(new TMenuStyle)
{
    // QWidget::setStyle takes no ownership; FStyle stays the owner.
    FPopup->setStyle(FStyle.get());
    FPopup->setProperty(kMeasuredProp, true);
    int tag = 0;
    size_t group = 0;
    for (const char16_t* c : kFixed) {
        const QString caption = QString::fromUtf16(c);
        ++tag;
        if (caption == u"-") {
            QAction* sep = FPopup->addSeparator();
            sep->setProperty(kTagProp, tag);
            FItems.append(sep);
            continue;
        }
        const bool tools = caption == u"画线";
        // These six tags match the six slots of FGroups, which keeps group++ in range.
        const bool isGroup = tag >= 14 && tag <= 19;
        if (!tools && !isGroup) {
            QAction* a = AddItem(FPopup, caption, tag);
            if (caption == u"蜡烛图" || caption == u"美国线")
                a->setCheckable(true);
            continue;
        }
        QMenu* sub = FPopup->addMenu(caption);
        sub->setStyle(FStyle.get());
        sub->menuAction()->setProperty(kTagProp, tag);
        FItems.append(sub->menuAction());
        if (isGroup) {
            // Items of the library groups keep the measured width; the
            // common group's items are widened like the fixed ones.
            sub->setProperty(kMeasuredProp, group == 0);
            FGroups[group++] = sub;
            continue;
        }
        sub->setProperty(kMeasuredProp, true);
        for (const char16_t* t : kTools)
            AddItem(sub, QString::fromUtf16(t), 0);
    }
    connect(FPopup, &QMenu::aboutToShow, this, &TGPMenu::MenuPopup);
}

TGPMenu::~TGPMenu()
{
    // The menus must not outlive the style they paint with.
    if (!FPopup)
        return;
    // addMenu made the submenus children of the popup, so findChildren reaches them. FStyle is
    // still alive here, as members are destroyed after this body.
    const QList<QMenu*> subs = FPopup->findChildren<QMenu*>();
    for (QMenu* m : subs)
        m->setStyle(nullptr);
    FPopup->setStyle(nullptr);
}

QAction* TGPMenu::AddItem(QMenu* menu, const QString& caption, int tag)
{
    QAction* a = menu->addAction(caption);
    a->setProperty(kTagProp, tag);
    // With FOwner as context, Qt drops the connection when the owner is destroyed.
    connect(a, &QAction::triggered, FOwner, [this, a] { FOwner->MenuItemClick(a); });
    FItems.append(a);
    return a;
}

void TGPMenu::AddIndicatorItem(QMenu* menu, const QString& name, const QString& title, int index)
{
    // The action is not added to FItems, so Item and SubMenu do not find indicator items. Index 12
    // gets tag 8012.
    QAction* a = menu->addAction(name + u' ' + title);
    a->setProperty(kTagProp, kIndicatorTagBase + index);
    // The item keeps the indicator's name: a library edited later (items
    // moved or removed) cannot make it add a different indicator.
    a->setProperty(kIndicatorProp, name);
    connect(a, &QAction::triggered, FOwner, [this, a] { FOwner->MenuItemClick(a); });
}

void TGPMenu::SetIndicators(const TIndicators& Library)
{
    if (FFilled)
        return;
    FFilled = true;
    const QStringList& tabs = FOwner->TabNames;
    // The first tab name is skipped, and names absent from the library are passed over. An
    // indicator found here is added again to its own group below, so two items can share a tag.
    for (qsizetype t = 1; t < tabs.size(); ++t) {
        const int i = Library.IndexOfName(tabs[t]);
        if (i >= 0)
            AddIndicatorItem(FGroups[0], Library.GetItem(i)->SName, Library.GetItem(i)->STitle, i);
    }
    for (int i = 0; i < Library.Count(); ++i) {
        const TIndicator* ind = Library.GetItem(i);
        // An unknown group goes under "其他指标".
        QMenu* target = FGroups[5];
        // The search starts at 1, so the common group is filled from the tab names alone.
        for (size_t g = 1; g < FGroups.size(); ++g)
            if (FGroups[g]->title().compare(ind->GroupName, Qt::CaseInsensitive) == 0)
                target = FGroups[g];
        AddIndicatorItem(target, ind->SName, ind->STitle, i);
    }
}

// Without a hot window the ticks stay as they were. Otherwise the first window's style decides,
// and a style that is neither of the two clears both.
void TGPMenu::MenuPopup()
{
    if (!FOwner->HotWindow)
        return;
    const uint8_t style = FOwner->Windows[0]->KStyle;
    for (QAction* a : std::as_const(FItems)) {
        if (a->text() == u"蜡烛图")
            a->setChecked(style == ksBar);
        else if (a->text() == u"美国线")
            a->setChecked(style == ksAmericia);
    }
}

QAction* TGPMenu::Item(const QString& caption) const
{
    // The first exact match wins. Separators carry no text, so searching for "-" finds nothing.
    for (QAction* a : FItems)
        if (a->text() == caption)
            return a;
    return nullptr;
}

QMenu* TGPMenu::SubMenu(const QString& caption) const
{
    QAction* a = Item(caption);
    return a ? a->menu() : nullptr;
}

int TGPMenu::Tag(const QAction* item) { return item ? item->property(kTagProp).toInt() : 0; }

QString TGPMenu::IndicatorName(const QAction* item)
{
    return item ? item->property(kIndicatorProp).toString() : QString();
}
