/*
 * Holds the fixed table of settings pages and answers lookups and searches over it. Both the table
 * and its groups are built on first use and live until the program ends, so the references handed
 * out stay valid. A search cleans the typed text, compares it with each page's title, subtitle and
 * keywords, and keeps the matching pages in table order.
 */
#include "ui/settings/settingspages.h"

namespace quorlin::ui::settings {

namespace {

// Both sides of a comparison pass through here. NFC joins decomposed Hangul, so a title matches
// whether its syllables came as single characters or as separate jamo.
QString lowered(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QString trimmedQuery(const QString &query)
{
    // Works on the half-open range [begin, end): for "\t ai " begin stops at 2 and end at 4,
    // leaving "ai". For text of blanks only, begin reaches end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(query[begin]))
        ++begin;
    while (end > begin && blank(query[end - 1]))
        --end;
    return query.mid(begin, end - begin);
}

} // namespace

const QList<SettingsPageInfo> &settingsPages()
{
    static const QList<SettingsPageInfo> pages{
        {SettingsPage::appearance, QStringLiteral("appearance"), QStringLiteral("모양"),
         QStringLiteral("테마와 강조색을 골라요."), QStringLiteral("paintbrush"),
         {QStringLiteral("테마"), QStringLiteral("다크"), QStringLiteral("라이트"), QStringLiteral("색"),
          QStringLiteral("강조색"), QStringLiteral("외관")}},
        {SettingsPage::account, QStringLiteral("account"), QStringLiteral("계정"),
         QStringLiteral("로그인과 계정을 관리해요."), QStringLiteral("person.crop.circle"),
         {QStringLiteral("로그인"), QStringLiteral("로그아웃"), QStringLiteral("구글"),
          QStringLiteral("이메일"), QStringLiteral("계정 삭제")}},
        {SettingsPage::shortcuts, QStringLiteral("shortcuts"), QStringLiteral("전역 단축키"),
         QStringLiteral("다른 앱을 쓰는 중에도 먹는 단축키를 바꿔요."), QStringLiteral("keyboard"),
         {QStringLiteral("캡처"), QStringLiteral("화면 기록"), QStringLiteral("빠른 메모"),
          QStringLiteral("단축키"), QStringLiteral("기억")}},
        {SettingsPage::appShortcuts, QStringLiteral("appShortcuts"), QStringLiteral("앱 단축키"),
         QStringLiteral("앱 안에서 쓰는 단축키예요. Ctrl+/ 로 어디서나 볼 수 있어요."),
         QStringLiteral("command"),
         {QStringLiteral("탭"), QStringLiteral("서식"), QStringLiteral("굵게"), QStringLiteral("단축키"),
          QStringLiteral("키")}},
        {SettingsPage::ai, QStringLiteral("ai"), QStringLiteral("AI"),
         QStringLiteral("AI를 어떤 경로로 쓸지 정해요."), QStringLiteral("sparkles"),
         {QStringLiteral("키"), QStringLiteral("API"), QStringLiteral("OpenAI"), QStringLiteral("모델"),
          QStringLiteral("위키")}},
        {SettingsPage::permissions, QStringLiteral("permissions"), QStringLiteral("권한"),
         QStringLiteral("스크린샷과 인용에 필요한 권한이에요."), QStringLiteral("lock.shield"),
         {QStringLiteral("화면 기록"), QStringLiteral("손쉬운 사용"), QStringLiteral("마이크"),
          QStringLiteral("알림"), QStringLiteral("접근")}},
        {SettingsPage::updates, QStringLiteral("updates"), QStringLiteral("업데이트"),
         QStringLiteral("새 버전을 확인하고, 오류 보고를 보낼지 정해요."),
         QStringLiteral("arrow.triangle.2.circlepath"),
         {QStringLiteral("버전"), QStringLiteral("자동"), QStringLiteral("업데이트 확인")}},
        {SettingsPage::storage, QStringLiteral("storage"), QStringLiteral("저장소"),
         QStringLiteral("메모가 저장되는 곳이에요."), QStringLiteral("externaldrive"),
         {QStringLiteral("폴더"), QStringLiteral("경로"), QStringLiteral("데이터"), QStringLiteral("삭제"),
          QStringLiteral("디스크")}},
    };
    return pages;
}

// The index is unchecked, so page must be a valid enumerator with an entry in the table. A new
// page has to go in the same place in both, or this returns another page's data.
const SettingsPageInfo &settingsPageInfo(SettingsPage page)
{
    // The table lists the pages in their enumeration order.
    return settingsPages()[int(page)];
}

// The match is exact and case-sensitive: "appShortcuts" is found, "appshortcuts" is not.
std::optional<SettingsPage> settingsPageNamed(const QString &name)
{
    for (const SettingsPageInfo &info : settingsPages())
        if (info.name == name)
            return info.page;
    return std::nullopt;
}

const QList<SettingsPageGroup> &settingsPageGroups()
{
    // Each page stands in exactly one group. With no search text the shell lists pages from here
    // alone, so a page missing from the groups would show up only in a search.
    static const QList<SettingsPageGroup> groups{
        {QStringLiteral("일반"), {SettingsPage::appearance, SettingsPage::account}},
        {QStringLiteral("단축키"), {SettingsPage::shortcuts, SettingsPage::appShortcuts}},
        {QStringLiteral("AI·권한"), {SettingsPage::ai, SettingsPage::permissions}},
        {QStringLiteral("앱"), {SettingsPage::updates, SettingsPage::storage}},
    };
    return groups;
}

bool settingsPageMatches(SettingsPage page, const QString &query)
{
    const QString needle = lowered(trimmedQuery(query));
    if (needle.isEmpty())
        return true;
    const SettingsPageInfo &info = settingsPageInfo(page);
    if (lowered(info.title).contains(needle) || lowered(info.subtitle).contains(needle))
        return true;
    // One keyword is enough: "삭제" finds the account page through "계정 삭제" and the storage page
    // through "삭제", and visibleSettingsPages returns them in that order.
    for (const QString &keyword : info.keywords)
        if (lowered(keyword).contains(needle))
            return true;
    return false;
}

QList<SettingsPage> visibleSettingsPages(const QString &query)
{
    QList<SettingsPage> pages;
    for (const SettingsPageInfo &info : settingsPages())
        if (settingsPageMatches(info.page, query))
            pages.append(info.page);
    return pages;
}

} // namespace quorlin::ui::settings
