/*
 * Computes a customer's account figures from the sums of the open and pending orders, and
 * describes the customer record for access by name and for the statements' table. A tick leads to
 * RecalcOnTick, which calls RecalcAccount only when one of the order lists is marked as changed.
 * RecalcAccount takes the sums under each list's lock, then derives profit, equity and margin in
 * that order, since each figure feeds the next. OpenBills and PendingBills must both be set before
 * this has an effect, and Recalculated tells the caller whether new figures were written.
 */
#include "UCustomers.h"

#include "UCustBills.h"
#include "UDataSet.h"
#include "UPriceMath.h"
#include "USymbolKey.h"

const TPropTable& TCustomerItem::StaticProps()
{
    // Covers the published members only. The order lists, IncludePendingMargin and Recalculated
    // are working state and stay out, so access by property name does not reach them.
    static const TPropTable t {
        PropField<&TCustomerItem::iCustId>("iCustId"),
        PropField<&TCustomerItem::CustId>("CustId"),
        PropField<&TCustomerItem::password>("password"),
        PropField<&TCustomerItem::itype>("itype"),
        PropField<&TCustomerItem::CompId>("CompId"),
        PropField<&TCustomerItem::Sale>("Sale"),
        PropField<&TCustomerItem::FirstName>("FirstName"),
        PropField<&TCustomerItem::LastName>("LastName"),
        PropField<&TCustomerItem::IDCard>("IDCard"),
        PropField<&TCustomerItem::BankName>("BankName"),
        PropField<&TCustomerItem::BankCode>("BankCode"),
        PropField<&TCustomerItem::Tel>("Tel"),
        PropField<&TCustomerItem::Fax>("Fax"),
        PropField<&TCustomerItem::Email>("Email"),
        PropField<&TCustomerItem::Mobile>("Mobile"),
        PropField<&TCustomerItem::Area>("Area"),
        PropField<&TCustomerItem::Address>("Address"),
        PropField<&TCustomerItem::State>("State"),
        PropField<&TCustomerItem::bCanFund>("bCanFund"),
        PropField<&TCustomerItem::bCanTrade>("bCanTrade"),
        PropField<&TCustomerItem::bOnline>("bOnline"),
        PropField<&TCustomerItem::CommScale>("CommScale"),
        PropField<&TCustomerItem::MnmtScale>("MnmtScale"),
        PropDateTime<&TCustomerItem::dtOpen>("dtOpen"),
        PropDateTime<&TCustomerItem::dtLogin>("dtLogin"),
        PropDateTime<&TCustomerItem::dtLogout>("dtLogout"),
        PropField<&TCustomerItem::IPLogin>("IPLogin"),
        PropField<&TCustomerItem::Currency>("Currency"),
        PropField<&TCustomerItem::UnitSize>("UnitSize"),
        PropField<&TCustomerItem::Leverage>("Leverage"),
        PropField<&TCustomerItem::DefaultQty>("DefaultQty"),
        PropField<&TCustomerItem::Balance>("Balance"),
        PropField<&TCustomerItem::Equity>("Equity"),
        PropField<&TCustomerItem::Qty>("Qty"),
        PropField<&TCustomerItem::Amount>("Amount"),
        PropField<&TCustomerItem::usedMrg>("usedMrg"),
        PropField<&TCustomerItem::usedMrgScale>("usedMrgScale"),
        PropField<&TCustomerItem::usblMrg>("usblMrg"),
        PropField<&TCustomerItem::usblMrgScale>("usblMrgScale"),
        PropField<&TCustomerItem::MC>("MC"),
        PropField<&TCustomerItem::MinMC>("MinMC"),
        PropField<&TCustomerItem::Comm>("Comm"),
        PropField<&TCustomerItem::Mnmt>("Mnmt"),
        PropField<&TCustomerItem::Prms>("Prms"),
        PropField<&TCustomerItem::MTMpl>("MTMpl"),
        PropField<&TCustomerItem::Netpl>("Netpl"),
        PropField<&TCustomerItem::OpenTrades>("OpenTrades"),
        PropField<&TCustomerItem::reserved_1>("reserved_1"),
        PropField<&TCustomerItem::reserved_2>("reserved_2"),
        PropField<&TCustomerItem::reserved_3>("reserved_3"),
        PropField<&TCustomerItem::reserved_4>("reserved_4"),
        PropField<&TCustomerItem::reserved_5>("reserved_5"),
        PropField<&TCustomerItem::reserved_6>("reserved_6"),
        PropField<&TCustomerItem::Checksum>("Checksum"),
    };
    return t;
}

TCustomerItem::TCustomerItem(TQMCollection* Collection) : TQMCollectionItem(Collection) {}

double TCustomerItem::MarginLevel() const
{
    // Without used margin the ratio has no value; 0 is returned to avoid the division, so here 0
    // means no margin in use and not a low level.
    if (usedMrg == 0)
        return 0;
    // Equity is rounded before the division and the percentage after it. With Equity 1234.564 and
    // usedMrg 500, 1234.56 / 500 * 100 = 246.912, which gives 246.91.
    return RoundDecimals(RoundDecimals(Equity, 2) / usedMrg * 100, 2);
}

double TCustomerItem::GetUnitScale() const
{
    // The divisor is a floating-point literal on purpose: a UnitSize of 10000 gives 0.1, where
    // integer division would give 0.
    return UnitSize / 100000.0;
}

namespace {

// 32-bit fields keep the low 32 bits of a sum that does not fit.
int32_t Low32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

} // namespace

void TCustomerItem::RecalcAccount(bool IncludePending)
{
    // Reset before the early return, so a call that cannot compute does not leave the flag from an
    // earlier success.
    Recalculated = false;
    // Both lists are required even when pending orders are not to be counted. If one is missing,
    // the old figures stay as they were.
    if (!OpenBills || !PendingBills)
        return;
    // The lock is held just while the sums are taken. It is released before the pending list is
    // locked, so this method never holds both and sets no lock order between them.
    OpenBills->Lock();
    TBillSums s = OpenBills->SumsOf(CustId);
    OpenBills->Unlock();
    // Either the argument or the stored setting is enough to include the pending orders; passing
    // false does not override IncludePendingMargin.
    if (IncludePending || IncludePendingMargin) {
        PendingBills->Lock();
        const TBillSums pending = PendingBills->SumsOf(CustId);
        PendingBills->Unlock();
        // Pending orders add only their margin and their number. Their quantity, amount and profit
        // are left out, so Qty and Amount cover open orders while OpenTrades may count both kinds.
        s.usedMrg += pending.usedMrg;
        s.Count += pending.Count;
    }
    // Comm and Prms are added, so a charge lowers the result only if its sum is negative. With
    // Balance 10000, MTMpl 150, Comm -20, Prms -5 and MC 0, Netpl is 125 and Equity 10125.
    Netpl = s.MTMpl + s.Comm + s.Prms;
    Equity = Balance + Netpl - MC;
    // Uses the fresh s.usedMrg, because the usedMrg member still holds the previous value until it
    // is assigned below. With Equity 10125 and a margin of 2025, 8100 is left.
    usblMrg = Equity - s.usedMrg;
    // Zero equity would divide by zero, so the used share becomes 0 and the usable share 100. In
    // the example above, 2025 / 10125 gives 20 and leaves 80.
    usedMrgScale = Equity == 0 ? 0 : RoundDecimals(s.usedMrg / Equity * 100, 2);
    usblMrgScale = 100 - usedMrgScale;
    // The sums are wider than the members. Low32 wraps instead of limiting: 4294967297 becomes 1,
    // and 2147483648 becomes -2147483648.
    Qty = Low32(s.Qty);
    Amount = Low32(s.Amount);
    usedMrg = s.usedMrg;
    Comm = s.Comm;
    Prms = s.Prms;
    MTMpl = s.MTMpl;
    OpenTrades = s.Count;
    MinMC = 0;
    Mnmt = 0;
    // Set last, when all figures belong to the same pass.
    Recalculated = true;
}

void TCustomerItem::RecalcOnTick(const TTickRec&, bool IncludePending)
{
    // Cleared even if nothing changed, so after a tick the flag tells whether this call recomputed
    // the account, not whether an earlier one did.
    Recalculated = false;
    // The tick's own contents are not used. The BillsChanged flags are only read here, and one
    // changed list is enough to sum again.
    if (OpenBills && PendingBills && (OpenBills->BillsChanged || PendingBills->BillsChanged))
        RecalcAccount(IncludePending);
}

TCustomers::TCustomers() : TQMCollection(TQMItemClass::Of<TCustomerItem>()) {}

void TCustomers::BuildFieldDefs(TFieldDefs& FieldDefs)
{
    // Empties the list so that repeated calls do not add columns twice. iCustId, Sale, bCanFund,
    // bCanTrade, the reserved members and Checksum have properties but no column.
    FieldDefs.Clear();
    FieldDefs.Add("CustId", TFieldType::String, 20);
    FieldDefs.Add("password", TFieldType::String, 20);
    FieldDefs.Add("itype", TFieldType::Integer);
    FieldDefs.Add("CompId", TFieldType::String, 20);
    FieldDefs.Add("FirstName", TFieldType::String, 20);
    FieldDefs.Add("LastName", TFieldType::String, 20);
    FieldDefs.Add("IDCard", TFieldType::String, 20);
    FieldDefs.Add("BankName", TFieldType::String, 50);
    FieldDefs.Add("BankCode", TFieldType::String, 50);
    FieldDefs.Add("Tel", TFieldType::String, 50);
    FieldDefs.Add("Fax", TFieldType::String, 50);
    FieldDefs.Add("Email", TFieldType::String, 50);
    FieldDefs.Add("Mobile", TFieldType::String, 50);
    FieldDefs.Add("Area", TFieldType::String, 20);
    FieldDefs.Add("Address", TFieldType::String, 100);
    FieldDefs.Add("State", TFieldType::Integer);
    FieldDefs.Add("bOnline", TFieldType::Integer);
    FieldDefs.Add("CommScale", TFieldType::Float);
    FieldDefs.Add("MnmtScale", TFieldType::Float);
    FieldDefs.Add("dtOpen", TFieldType::DateTime);
    FieldDefs.Add("dtLogin", TFieldType::DateTime);
    FieldDefs.Add("dtLogout", TFieldType::DateTime);
    FieldDefs.Add("IPLogin", TFieldType::String, 20);
    FieldDefs.Add("Currency", TFieldType::String, 20);
    FieldDefs.Add("UnitSize", TFieldType::Integer);
    FieldDefs.Add("Leverage", TFieldType::Integer);
    FieldDefs.Add("DefaultQty", TFieldType::Integer);
    FieldDefs.Add("Balance", TFieldType::Float);
    FieldDefs.Add("Equity", TFieldType::Float);
    FieldDefs.Add("Qty", TFieldType::Integer);
    FieldDefs.Add("Amount", TFieldType::Integer);
    FieldDefs.Add("usedMrg", TFieldType::Float);
    FieldDefs.Add("usedMrgScale", TFieldType::Float);
    FieldDefs.Add("usblMrg", TFieldType::Float);
    FieldDefs.Add("usblMrgScale", TFieldType::Float);
    FieldDefs.Add("MC", TFieldType::Float);
    FieldDefs.Add("MinMC", TFieldType::Float);
    FieldDefs.Add("Comm", TFieldType::Float);
    FieldDefs.Add("Mnmt", TFieldType::Float);
    FieldDefs.Add("Prms", TFieldType::Float);
    FieldDefs.Add("MTMpl", TFieldType::Float);
    FieldDefs.Add("Netpl", TFieldType::Float);
    FieldDefs.Add("OpenTrades", TFieldType::Integer);
}
