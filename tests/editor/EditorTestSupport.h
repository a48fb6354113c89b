#pragma once
// Shared by the feed tests: an editor set up like the window's, reading its
// bytes, and building folder trees.

#include "EditorBytes.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <memory>
#include <string>

inline std::unique_ptr<QsciScintilla> makeListingEditor()
{
    auto e = std::make_unique<QsciScintilla>();
    e->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    e->SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_LF);
    e->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
    e->setWrapMode(QsciScintilla::WrapNone);
    e->resize(400, 300);
    e->show();
    return e;
}

inline long editorLength(QsciScintilla* e)
{
    return e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

inline void makeFile(const QString& path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

inline void makeDir(const QString& path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

// The root line as the feed writes it (test roots are plain ASCII paths).
inline std::string rootLine(const QString& root)
{
    return nativeBytes(root) + '\n';
}
