// The three-way decisions, without a server.

#include "sync/SyncDecisions.h"

#include <gtest/gtest.h>

using namespace lumora;
using Kind = SyncDecision::Kind;

namespace {

struct Case {
    const char* name;
    // Each of base, local and remote is a hash string, or nullptr when the file is absent on that
    // side.
    const char* base; // hash or nullptr when absent
    const char* local;
    const char* remote;
    bool mergeable;
    Kind expected;
};

// Every case concerns one and the same page path. A null hash gives an empty map, so the file
// counts as absent on that side.
SyncHashes one(const char* hash)
{
    SyncHashes h;
    if (hash)
        h.insert(QStringLiteral("书籍库/书/01.xml"), hash);
    return h;
}

} // namespace

TEST(SyncDecisions, ThreeWayPerFile)
{
    // Each row reads base, here, there. Example: "deleted here, changed there" has base a, no
    // local file and remote c. The edit wins and comes back as a Download, not a delete.
    const Case cases[] = {
        {"unchanged", "a", "a", "a", false, Kind::Agree},
        {"same edit on both", "a", "b", "b", false, Kind::Agree},
        {"new on both, same bytes", nullptr, "b", "b", false, Kind::Agree},
        {"changed here", "a", "b", "a", false, Kind::Upload},
        {"new here", nullptr, "b", nullptr, false, Kind::Upload},
        {"changed there", "a", "a", "b", false, Kind::Download},
        {"new there", nullptr, nullptr, "b", false, Kind::Download},
        {"deleted there", "a", "a", nullptr, false, Kind::DeleteLocal},
        {"deleted here", "a", nullptr, "a", false, Kind::DeleteRemote},
        {"changed on both", "a", "b", "c", false, Kind::KeepBoth},
        {"new on both, other bytes", nullptr, "b", "c", false, Kind::KeepBoth},
        {"deleted here, changed there", "a", nullptr, "c", false, Kind::Download},
        {"changed here, deleted there", "a", "b", nullptr, false, Kind::Upload},
        {"changed on both, mergeable", "a", "b", "c", true, Kind::Merge},
        {"changed here only, mergeable", "a", "b", "a", true, Kind::Upload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A Merge is possible only for a path in this set. The last row shows that an edit on one
        // side alone stays an Upload even then.
        const QSet<QString> mergeable =
            c.mergeable ? QSet<QString>{QStringLiteral("书籍库/书/01.xml")} : QSet<QString>{};
        const QList<SyncDecision> d =
            decideSync(one(c.base), one(c.local), one(c.remote), mergeable);
        ASSERT_EQ(d.size(), 1);
        EXPECT_EQ(int(d[0].kind), int(c.expected));
    }
    // A file deleted on both sides since the base yields no decision at all.
    EXPECT_TRUE(decideSync(one("a"), one(nullptr), one(nullptr)).isEmpty());
}

TEST(SyncDecisions, MovesBecomeRenamesOnlyWhenTheOtherSideDidNotChange)
{
    const QString a = QStringLiteral("书籍库/旧书/01.xml");
    const QString b = QStringLiteral("书籍库/新书/01.xml");
    const SyncHashes base{{a, "h1"}};
    const auto decisionFor = [](const QList<SyncDecision>& list, const QString& path) {
        for (const SyncDecision& d : list) {
            if (d.path == path)
                return d;
        }
        return SyncDecision{Kind::Agree, QStringLiteral("<none>")};
    };
    // Moved here, untouched there.
    QList<SyncDecision> d = decideSync(base, {{b, "h1"}}, {{a, "h1"}});
    ASSERT_EQ(d.size(), 2);
    EXPECT_TRUE(decisionFor(d, a) == (SyncDecision{Kind::RenameRemote, a, b}));
    EXPECT_EQ(int(decisionFor(d, b).kind), int(Kind::Agree));
    // Moved there, untouched here.
    d = decideSync(base, {{a, "h1"}}, {{b, "h1"}});
    EXPECT_TRUE(decisionFor(d, a) == (SyncDecision{Kind::RenameLocal, a, b}));
    // Moved here and changed there: the change comes back beside the moved file.
    d = decideSync(base, {{b, "h1"}}, {{a, "h2"}});
    EXPECT_EQ(int(decisionFor(d, a).kind), int(Kind::Download));
    EXPECT_EQ(int(decisionFor(d, b).kind), int(Kind::Upload));
}

TEST(SyncDecisions, ConflictCopiesSitBesideTheirPage)
{
    // The hash is cut to its first eight characters, e.g. 0123456789abcdef gives 01234567, and the
    // marker goes before the extension. A name without an extension gets the marker at its end.
    EXPECT_EQ(conflictCopyPath(QStringLiteral("书籍库/书/01 章.xml"), "0123456789abcdef"),
              QStringLiteral("书籍库/书/01 章（冲突副本 01234567）.xml"));
    EXPECT_EQ(conflictCopyPath(QStringLiteral("书籍库/书.d/说明"), "ffffffff00"),
              QStringLiteral("书籍库/书.d/说明（冲突副本 ffffffff）"));
}
