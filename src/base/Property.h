#pragma once

#include <QObject>

// A published property: a Q_PROPERTY with a NOTIFY signal that fires on every assignment (observers
// such as the records observer react to each assignment, not only to a changed value).
// Write the initial value after the macro: HV_PROPERTY(QString, summary, setSummary) = u"…"_s;
#define HV_PROPERTY(Type, name, Setter)                                                            \
    Q_PROPERTY(Type name READ name WRITE Setter NOTIFY name##Changed)                              \
public:                                                                                            \
    const Type &name() const { return m_##name; }                                                  \
    void Setter(const Type &value)                                                                 \
    {                                                                                              \
        m_##name = value;                                                                          \
        Q_EMIT name##Changed();                                                                    \
    }                                                                                              \
    Q_SIGNAL void name##Changed();                                                                 \
                                                                                                   \
private:                                                                                           \
    Type m_##name
