/*
 * Works out which locale each category would get from an environment and, if one does not load or
 * the character type is not UTF-8, puts a single locale in place of them all. The decision is made
 * on a copy; a second function carries the differences over to this process.
 */
#include "base/Utf8Locale.h"

#include <QList>
#include <QPair>
#include <langinfo.h>
#include <locale.h>

namespace hv {

namespace {

// A locale name that this machine can load for the category; "" and "C" load always.
bool loads(int mask, const QString &name)
{
    locale_t loaded = ::newlocale(mask, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (!loaded)
        return false;
    ::freelocale(loaded);
    return true;
}

bool isUtf8(const QString &name)
{
    locale_t loaded = ::newlocale(LC_CTYPE_MASK, name.toLocal8Bit().constData(), locale_t(nullptr));
    if (!loaded)
        return false;
    // Asks the loaded locale for its character set, as a name need not carry a UTF-8 suffix.
    const bool utf8 = qstrcmp(::nl_langinfo_l(CODESET, loaded), "UTF-8") == 0;
    ::freelocale(loaded);
    return utf8;
}

const QList<QPair<const char *, int>> &categories()
{
    static const QList<QPair<const char *, int>> all{
        {"LC_CTYPE", LC_CTYPE_MASK},       {"LC_NUMERIC", LC_NUMERIC_MASK},   {"LC_TIME", LC_TIME_MASK},
        {"LC_COLLATE", LC_COLLATE_MASK},   {"LC_MONETARY", LC_MONETARY_MASK}, {"LC_MESSAGES", LC_MESSAGES_MASK},
        {"LC_PAPER", LC_PAPER_MASK},       {"LC_NAME", LC_NAME_MASK},         {"LC_ADDRESS", LC_ADDRESS_MASK},
        {"LC_TELEPHONE", LC_TELEPHONE_MASK}, {"LC_MEASUREMENT", LC_MEASUREMENT_MASK},
        {"LC_IDENTIFICATION", LC_IDENTIFICATION_MASK}};
    return all;
}

} // namespace

QProcessEnvironment withUsableUtf8Locale(QProcessEnvironment environment)
{
    const auto effective = [&](const char *category) {
        // The order of setlocale(): LC_ALL beats the category's own variable, which beats LANG,
        // and an empty value counts as unset.
        for (const QString &name : {QStringLiteral("LC_ALL"), QString::fromLatin1(category), QStringLiteral("LANG")})
            if (const QString value = environment.value(name); !value.isEmpty())
                return value;
        return QStringLiteral("C");
    };
    const QString ctype = effective("LC_CTYPE");
    const bool utf8 = isUtf8(ctype);
    bool usable = utf8;
    for (const auto &[category, mask] : categories())
        usable = usable && loads(mask, effective(category));
    if (!usable) {
        // Loading for the character type alone does not prove that the other categories load,
        // hence the second test. With LANG=zh_CN.UTF-8 installed and LC_TIME naming a missing
        // locale, zh_CN.UTF-8 is kept for everything; with LANG=C the result is C.UTF-8.
        const QString chosen = utf8 && loads(LC_ALL_MASK, ctype) ? ctype : QStringLiteral("C.UTF-8");
        for (const auto &[category, mask] : categories())
            environment.remove(QString::fromLatin1(category));
        environment.insert(QStringLiteral("LC_ALL"), chosen);
        environment.insert(QStringLiteral("LANG"), chosen);
    }
    return environment;
}

void giveChildrenAUsableUtf8Locale()
{
    const QProcessEnvironment now = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment usable = withUsableUtf8Locale(now);
    // The copy can differ only by removed category variables and by new LC_ALL and LANG values, so
    // these two loops carry over every change.
    for (const QString &name : now.keys())
        if (!usable.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    for (const QString &name : {QStringLiteral("LC_ALL"), QStringLiteral("LANG")})
        if (usable.value(name) != now.value(name))
            qputenv(name.toLocal8Bit().constData(), usable.value(name).toLocal8Bit());
}

} // namespace hv
