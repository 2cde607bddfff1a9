/*
 * Shows that the price edit only holds and formats a number: range and step are left to its owner,
 * which validates the price and reacts to the button signals.
 */
#include "UPriceSpinEdit.h"

#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(PriceSpinEdit, KeepsWhatWasTypedWhateverTheRange)
{
    TPriceSpinEdit e;
    e.SetDecimals(4);
    // The range is information for the owner; 1.20205 lies under its minimum and is kept.
    e.SetRange(1.2030, 1000000);
    e.SetText(QStringLiteral("1.20205"));
    EXPECT_DOUBLE_EQ(e.Value(), 1.20205); // neither clamped nor rounded
    e.SetText(QStringLiteral("abc"));
    // Text that is no number reads as 0, the same as no price.
    EXPECT_EQ(e.Value(), 0.0);
    e.SetValue(1.5);
    EXPECT_EQ(e.Text(), QStringLiteral("1.5000"));
    e.SetDecimals(2);
    EXPECT_EQ(e.Text(), QStringLiteral("1.50"));
    e.SetDecimals(99); // server digits beyond reason
    EXPECT_EQ(e.Decimals(), 10);
}

TEST(PriceSpinEdit, ButtonsSignalOnlyWhenEditable)
{
    TPriceSpinEdit e;
    QSignalSpy down(&e, &TPriceSpinEdit::DownClick);
    QSignalSpy up(&e, &TPriceSpinEdit::UpClick);
    e.DownButton()->click();
    e.UpButton()->click();
    // A read-only edit swallows the clicks, so each count below stays at its first click.
    e.SetReadOnly(true);
    e.DownButton()->click();
    e.UpButton()->click();
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(e.Value(), 0.0); // the owner decides the step
}
