/*
 * Checks that messIcon gives each MType strictly between MT_NONE and MT_END a square picture of
 * MessIconSize with a transparent corner and unlike any other type's. notOwnerIcon must differ
 * from all of them, and the two bounds must give null images.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/type_icons.h"

namespace taviron {
namespace {

TEST(TypeIcons, everyStoredTypeHasItsOwnMark) {
    std::set<QByteArray> seen;
    for (int t = MT_NONE + 1; t < MT_END; ++t) {
        const QImage img = messIcon(static_cast<MType>(t));
        ASSERT_FALSE(img.isNull()) << t;
        EXPECT_EQ(img.size(), QSize(MessIconSize, MessIconSize)) << t;
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0) << t; // the corner stays transparent
        // The raw pixel bytes are the key, so two types count as alike only when every byte
        // matches.
        const QByteArray bits(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        EXPECT_TRUE(seen.insert(bits).second) << "type " << t << " looks like another type";
    }
    const QImage other = notOwnerIcon();
    const QByteArray bits(reinterpret_cast<const char*>(other.constBits()), other.sizeInBytes());
    EXPECT_FALSE(seen.count(bits)) << "the not-owner picture equals a type mark";
    EXPECT_TRUE(messIcon(MT_NONE).isNull());
    EXPECT_TRUE(messIcon(MT_END).isNull());
}

} // namespace
} // namespace taviron
