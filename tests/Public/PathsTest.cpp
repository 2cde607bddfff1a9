/*
 * Checks the helpers that clean, join and split paths as plain text, and those that name the
 * running program. The text cases are tables of input and expected output, and the program's own
 * path is compared with what Qt reports.
 */
#include "ToolsUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Paths, StripTrailingBackslash)
{
    // One forward slash is removed at most, so "a//" keeps one and "/" becomes empty. A trailing
    // backslash stays.
    const std::pair<QString, QString> cases[] = {
        { "", "" }, { "/", "" }, { "a/", "a" }, { "a//", "a/" }, { "a", "a" }, { "a\\", "a\\" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripTrailingBackslash(in), out) << qPrintable(in);
}

TEST(Paths, NormalizeSlashesIsOnePass)
{
    // Backslashes turn into slashes, then pairs shrink from left to right: of three slashes the
    // first two become one and the third stays.
    const std::pair<QString, QString> cases[] = {
        { "a\\b", "a/b" },
        { "a//b", "a/b" },
        { "a///b", "a//b" },
        { "a\\\\\\b", "a//b" }, // three backslashes become two separators
        { "a////b", "a//b" },
        { "/opt/x/", "/opt/x/" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormalizeSlashes(in), out) << qPrintable(in);
}

TEST(Paths, JoinPathRunsTheCollapseTwice)
{
    // Five slashes shrink to three and then two; four shrink to two and then one. An empty last
    // piece leaves no trailing separator, while an empty first piece makes the path start at the
    // root.
    const std::pair<QStringList, QString> cases[] = {
        { { "/opt/app", "user.cfg" }, "/opt/app/user.cfg" },
        { { "/opt/app/", "sub/dir", "user.cfg" }, "/opt/app/sub/dir/user.cfg" },
        { { "/opt/app\\", "sub\\dir", "f" }, "/opt/app/sub/dir/f" },
        { { "a////b" }, "a/b" },     // up to four collapse into one
        { { "a/////b" }, "a//b" },   // five do not
        { { "/opt/app", "" }, "/opt/app" },
        { { "", "x" }, "/x" },
        { {}, "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JoinPath(in), out) << qPrintable(in.join('|'));
}

TEST(Paths, FolderOfFileHasNoTrailingSeparator)
{
    EXPECT_EQ(FolderOfFile("/opt/app/velquor"), "/opt/app");
    EXPECT_EQ(FolderOfFile("/velquor"), "") << "root: callers append /name";
    EXPECT_EQ(FolderOfFile("velquor"), "");
}

TEST(Paths, AppFileAndDirAreTheRunningProgram)
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    EXPECT_EQ(GetAppFileName(), self.absoluteFilePath());
    EXPECT_EQ(GetAppDir(), self.absolutePath());
    // Callers add the separator themselves, as the next line does.
    EXPECT_FALSE(GetAppDir().endsWith('/'));
    EXPECT_TRUE(QFileInfo::exists(GetAppDir() + "/" + self.fileName()));
}
