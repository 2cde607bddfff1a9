/*
 * Stores interface texts under a class and a resource id, and uses them to translate forms and
 * error numbers. The list starts with the built-in texts; loading a file replaces the list, and
 * the built-ins then fill only the gaps. A lookup that finds nothing adds the caller's default as
 * a new entry, so reading changes the list and a later save includes texts met on the way.
 * TranslateForm relies on this to collect the captions of forms it has not seen.
 */
#include "USYSResources.h"

#include "USerializer.h"
#include "USysDebugLog.h"
#include "UTextCodec.h"
#include "UTranslatableForm.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

struct TDefaultWord {
    const char* Id;
    const char* Text;
};

struct TDefaultError {
    int No;
    const char* Text;
};

// Built-in words, added in this order (UTF-8 source text).
const TDefaultWord kDefaultWords[] = {
    { "PRACTICE", "模拟账户" },
    { "LIVE", "真实账户" },
    { "Bid", "卖价" },
    { "Ask", "买价" },
    { "Sell", "卖出" },
    { "Buy", "买入" },
    { "SellES", "卖出止损" },
    { "SellEL", "卖出限价" },
    { "BuyES", "买入止损" },
    { "BuyEL", "买入限价" },
    { "MarketBill", "市价订单" },
    { "PendingBill", "委托交易" },
    { "MarketClose", "市价平仓" },
    { "StopLimit", "止损止盈" },
    { "Low", "最低" },
    { "High", "最高" },
    { "Open", "开" },
    { "Close", "收" },
    { "Date", "时间" },
    { "SymbolCloseAll", "平仓所有开仓" },
    { "ConfirmSymbolCloseAll2", "平仓所有开仓%s%s仓位?" },
    { "ChangePasswordSucc", "修改密码成功。" },
    { "ResSigoffSysConfirmMessage", "你确定退出 %s ?" },
    { "AccountSimpleInfoShow",
        "账户 <B>%s</B>  余额 <B>%s</B> 净值 <B>%s</B> 浮动盈亏 <B>%s</B> 可用保证金 <B>%s</B> 风险率 <B>%s</B>" },
    { "Pricepanel", "交易面板-报价交易" },
    { "MarketCharting", "行情图表" },
    { "AccInfo", "账户信息" },
    { "RegistCustFailed", "注册账户失败,请稍后再试." },
    { "RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s" },
};

// Error texts by number, added in this order; 60002..60009 follow as their
// own numbers.
const TDefaultError kDefaultErrors[] = {
    { 10001, "未知的错误." },
    { 10002, "网络连接无效或操作超时网络连接无效或操作超时" },
    { 10003, "对象序列化错误" },
    { 20002, "帐号为空，操作失败." },
    { 20003, "帐号不存在,操作失败" },
    { 20004, "帐号被禁用或过期,登录失败" },
    { 20005, "密码错误,登录失败" },
    { 20006, "修改密码失败" },
    { 20007, "设置账户规则失败。" },
    { 20100, "新建账户未知错误." },
    { 20101, "客户名称不能为空." },
    { 20102, "归属代理不能为空." },
    { 20103, "不允许注册模拟账户." },
    { 20104, "新建账户重复." },
    { 30000, "交易发生未知错误." },
    { 30001, "停止交易，操作不能完成." },
    { 30002, "未知的交易类型，操作失败." },
    { 30003, "未知的错误，交易无法进行." },
    { 30004, "订单号为空，操作失败." },
    { 30005, "无效的商品品种." },
    { 30006, "无效的交易帐号." },
    { 30007, "无效的交易数量." },
    { 30008, "交易保证金不足，交易失败." },
    { 30009, "无效的订单，操作失败." },
    { 30010, "无效的订单号，订单已经被平仓." },
    { 30011, "无效的订单号，订单已经被取消或生效." },
    { 30012, "该订单不能被取消." },
    { 30013, "操作被拒绝." },
    { 30014, "该订单不能被删除." },
    { 30030, "超过交易限制" },
    { 30051, "Account Register failed, please check AccountId." },
    { 40000, "Stop Trading" },
    { 40001, "System error." },
    { 30015, "价格已发生改变,操作失败." },
    { 50001, "拒绝操作" },
    { 50002, "系统拒绝登录" },
    { 60001, "价格发生变化,操作失败." },
};

// Both ends are included in the loop of LoadDefaults.
constexpr int kFirstNumberedError = 60002;
constexpr int kLastNumberedError = 60009;

// A form or component with this tag keeps its caption.
constexpr int kNoTranslateTag = 99;

// Lookups ignore case, unlike the byte order used for sorting.
bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A copy of one item together with its sort keys, encoded once so that the comparisons need not
// encode again.
struct TResEntry {
    QByteArray ClassKey, IdKey; // 8-bit forms, compared by byte value
    QString ClassId, ResID, Resource;
};

// Orders by class, then by id, as bytes: "100" comes before "20", and capitals before small
// letters.
bool EntryLess(const TResEntry& a, const TResEntry& b)
{
    if (a.ClassKey != b.ClassKey)
        return a.ClassKey < b.ClassKey;
    return a.IdKey < b.IdKey;
}

// Repaints stay suspended for as long as this lives, whatever happens.
class TUpdateSuspension final {
public:
    explicit TUpdateSuspension(ITranslatableForm& form) : FForm(form) { FForm.SetUpdatesSuspended(true); }
    ~TUpdateSuspension() { FForm.SetUpdatesSuspended(false); }
    // A copy would lift the suspension a second time, and possibly too early, so copying is ruled
    // out.
    TUpdateSuspension(const TUpdateSuspension&) = delete;
    TUpdateSuspension& operator=(const TUpdateSuspension&) = delete;

private:
    ITranslatableForm& FForm;
};

} // namespace

// The property names lack the F of the members, so they have to be kept in step by hand.
const TPropTable& TResItem::StaticProps()
{
    static const TPropTable t {
        PropField<&TResItem::FClassId>("ClassId"),
        PropField<&TResItem::FResID>("ResID"),
        PropField<&TResItem::FResource>("Resource"),
    };
    return t;
}

TSYSResources::TSYSResources() : TCollectionEx(TCollectionItemClass::Of<TResItem>())
{
    LoadDefaults();
}

TResItem* TSYSResources::GetItem(int index) const
{
    return static_cast<TResItem*>(Items(index));
}

// A linear scan in which both parts must match; with duplicates the first in the list wins.
TResItem* TSYSResources::FindItem(const QString& classId, const QString& resId) const
{
    for (int i = 0; i < Count(); ++i) {
        TResItem* item = GetItem(i);
        if (SameKey(item->ClassId(), classId) && SameKey(item->ResID(), resId))
            return item;
    }
    return nullptr;
}

// Does not look for an existing entry, so callers search first; otherwise a second entry would sit
// hidden behind the first.
void TSYSResources::AddItem(const QString& classId, const QString& resId, const QString& text)
{
    auto* item = static_cast<TResItem*>(Add());
    item->SetClassId(classId);
    item->SetResID(resId);
    item->SetResource(text);
}

// The first default given for an unknown key sticks: a later call with another default gets the
// stored text.
QString TSYSResources::GetResource(const QString& classId, const QString& resId, const QString& defaultText)
{
    if (const TResItem* item = FindItem(classId, resId))
        return item->Resource();
    AddItem(classId, resId, defaultText);
    return defaultText;
}

QString TSYSResources::GetResourceByNo(const QString& classId, int no, const QString& defaultText)
{
    return GetResource(classId, QString::number(no), defaultText);
}

// A text for the given kind comes first, then the general one that the built-in errors use. Only
// when both are missing is the default stored, and then under the kind, so the general texts stay
// as they are.
QString TSYSResources::GetErrorText(const QString& kindClassId, int no, const QString& defaultText)
{
    const QString resId = QString::number(no);
    if (const TResItem* item = FindItem(kindClassId, resId))
        return item->Resource();
    if (const TResItem* item = FindItem(QString(), resId))
        return item->Resource();
    AddItem(kindClassId, resId, defaultText);
    return defaultText;
}

// Without overwrite an existing text is kept; a missing one is added either way.
void TSYSResources::SetResource(const QString& classId, const QString& resId, bool overwrite, const QString& text)
{
    if (TResItem* item = FindItem(classId, resId)) {
        if (overwrite)
            item->SetResource(text);
        return;
    }
    AddItem(classId, resId, text);
}

void TSYSResources::SetResourceByNo(const QString& classId, int no, bool overwrite, const QString& text)
{
    SetResource(classId, QString::number(no), overwrite, text);
}

// Passes overwrite as false throughout, so it can run over a loaded list without replacing texts
// from the file. If a number appeared twice in the tables, the first text would win.
void TSYSResources::LoadDefaults()
{
    for (const TDefaultWord& w : kDefaultWords)
        SetResource(QString(), QString::fromLatin1(w.Id), false, QString::fromUtf8(w.Text));
    for (const TDefaultError& e : kDefaultErrors)
        SetResourceByNo(QString(), e.No, false, QString::fromUtf8(e.Text));
    for (int no = kFirstNumberedError; no <= kLastNumberedError; ++no)
        SetResourceByNo(QString(), no, false, QString::number(no));
}

bool TSYSResources::LoadFromFile()
{
    // Drops the built-in texts set by the constructor; left in place, they could stand ahead of
    // the file's own entries in a search.
    Clear();
    bool loaded = false;
    try {
        loaded = TCollectionEx::LoadFromFile();
    } catch (const ESerializerError& e) {
        // A file we cannot open leaves the built-in texts, as a missing one does.
        DebugLog(QStringLiteral("TSYSResources.LoadFromFile: ") + e.Message());
    }
    // Must follow the load, because it only fills keys that are still missing. Sorting comes last
    // so that it covers these additions too.
    LoadDefaults();
    SortItems();
    return loaded;
}

bool TSYSResources::SaveToFile()
{
    // A serializer error turns into a log line and false; other exceptions pass through to the
    // caller.
    try {
        return TCollectionEx::SaveToFile();
    } catch (const ESerializerError& e) {
        DebugLog(QStringLiteral("TSYSResources.SaveToFile: ") + e.Message());
        return false;
    }
}

// Copies every entry out before writing any back, since writing in place would overwrite texts not
// yet moved. A TResItem pointer held across this call may afterwards show a different entry.
void TSYSResources::SortItems()
{
    std::vector<TResEntry> entries;
    entries.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        const TResItem* item = GetItem(i);
        entries.push_back({ EncodeAnsi(item->ClassId()), EncodeAnsi(item->ResID()), item->ClassId(), item->ResID(),
            item->Resource() });
    }
    // Being stable, it keeps entries with identical keys in their order, so the one found first
    // stays first.
    std::stable_sort(entries.begin(), entries.end(), EntryLess);
    // Rewrite the texts in place: items keep their identity, only their order
    // of contents changes.
    for (int i = 0; i < Count(); ++i) {
        TResItem* item = GetItem(i);
        const TResEntry& e = entries[size_t(i)];
        item->SetClassId(e.ClassId);
        item->SetResID(e.ResID);
        item->SetResource(e.Resource);
    }
}

// Derives the language from the file name alone, without its folder and with exact case.
// "Simplified" is tested first and so wins if both words occur; a name with neither gives 2.
int TSYSResources::GetLanguage() const
{
    const QString name = QFileInfo(FileName()).fileName();
    if (name.contains(QLatin1String("Simplified"), Qt::CaseSensitive))
        return 1;
    if (name.contains(QLatin1String("English"), Qt::CaseSensitive))
        return 0;
    return 2;
}

// An empty classId means the form's own name serves as the class for its caption and its
// components.
void TSYSResources::TranslateForm(ITranslatableForm& form, const QString& classId)
{
    const QString key = classId.isEmpty() ? form.FormName() : classId;
    TUpdateSuspension suspended(form);
    // The present caption is the default, so an unknown form keeps its caption and has it
    // recorded. The tag spares only the form's caption; its components are still translated.
    if (form.FormTag() != kNoTranslateTag)
        form.SetFormCaption(GetResource(key, QStringLiteral("Caption"), form.FormCaption()));
    TranslateComponents(form, key);
}

void TSYSResources::TranslateComponents(ITranslatableForm& form, const QString& key)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        const ITranslatableForm::TComponentInfo c = form.Component(i);
        if (c.Name.isEmpty() || c.HasAction || c.Tag == kNoTranslateTag || !c.HasCaption)
            continue;
        // Empty captions and a lone dash hold nothing to translate and would only add useless
        // entries.
        if (c.Caption.isEmpty() || c.Caption == QLatin1String("-"))
            continue;
        const QString text = GetResource(key, c.Name, c.Caption);
        // An empty stored text leaves the component's caption in place.
        if (!text.isEmpty())
            form.SetComponentCaption(i, text);
    }
}

// Fills each %s from values in order and turns %% into a single percent sign. It works by hand
// because the number of markers in a stored text need not match the values: "%s: 5%% of %s" with
// the one value "A" gives "A: 5% of ". Surplus values are ignored, and inserted values are not
// searched for markers.
QString TSYSResources::FormatText(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A percent sign at the very end has no partner and is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar k = text[i + 1];
        if (k == QLatin1Char('s')) {
            if (next < values.size())
                out += values[next];
            // Counts even when no value was left, so this marker and later ones simply vanish.
            ++next;
            ++i;
        } else if (k == QLatin1Char('%')) {
            out += k;
            ++i;
        } else {
            // Only the percent sign is copied; the next character takes its normal turn, so "%d"
            // comes out unchanged.
            out += c;
        }
    }
    return out;
}
