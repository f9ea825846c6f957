#include <gtest/gtest.h>

#include "database/db_error.h"

namespace taviron {
namespace {

TEST(DbErrors, EngineCodesMapOntoTheRowMessages) {
    const struct {
        DbEngine engine;
        const char* native;
        int code;
    } cases[] = {
        {DbEngine::Sqlite, "5", DbError::RecordLocked},   // busy
        {DbEngine::Sqlite, "517", DbError::RecordLocked}, // busy snapshot
        {DbEngine::Sqlite, "6", DbError::TableLocked},    // locked
        {DbEngine::Sqlite, "262", DbError::TableLocked},  // locked shared cache
        {DbEngine::Sqlite, "19", DbError::RowDeleted},    // constraint: another engine error
        {DbEngine::Sqlite, "", DbError::RowDeleted},
        {DbEngine::Postgres, "55P03", DbError::RecordLocked},
        {DbEngine::Postgres, "40001", DbError::RowChanged},
        {DbEngine::Postgres, "23502", DbError::RowDeleted},
    };
    for (const auto& c : cases) {
        const QSqlError e(QStringLiteral("driver"), QStringLiteral("engine says"),
                          QSqlError::StatementError, QString::fromLatin1(c.native));
        const DbError d = HandleMultiUserError(c.engine, e);
        EXPECT_EQ(d.code, c.code) << c.native;
        EXPECT_TRUE(d.text.contains(QStringLiteral("engine says")));
    }
}

TEST(DbErrors, MessagesComeFromTheLanguageWithEnglishBehind) {
    auto german = [](int c) { return c == 1 ? QStringLiteral("gesperrt") : QString(); };
    EXPECT_EQ(dbErrorMessage(DbError{DbError::RecordLocked, "x"}, german),
              QStringLiteral("gesperrt"));
    EXPECT_EQ(dbErrorMessage(DbError{DbError::RowDeleted, "x"}, german), dbErrorDefaultText(4));
    EXPECT_EQ(dbErrorMessage(DbError::other(QStringLiteral("disk full")), german),
              QStringLiteral("disk full"));
    EXPECT_TRUE((DbError{DbError::RowChanged, {}}).needsRefresh());
    EXPECT_FALSE((DbError{DbError::RecordLocked, {}}).needsRefresh());
}

} // namespace
} // namespace taviron
