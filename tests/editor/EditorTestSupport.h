#pragma once
// Shared by the feed tests: an editor set up like the window's, reading its
// bytes, and building folder trees.

#include "EditorBytes.h"
#include "ListingJob.h"
#include "ListingText.h"
#include "FixtureTree.h"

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

// The options whose indent unit is unit (a tab, N blanks, or none).
inline listing::ListingOptions optionsFor(const std::string& unit, bool foldersOnly, bool strip = false)
{
    listing::ListingOptions options = unitOptions(unit, strip);
    options.foldersOnly = foldersOnly;
    return options;
}

// A listing of root as the window asks for one.
inline listing::ListingRequest requestFor(const QString& root, const listing::ListingOptions& options)
{
    return listing::ListingRequest{nativeBytes(root), options};
}

inline listing::ListingRequest requestFor(const QString& root, const std::string& unit, bool foldersOnly,
                                          bool strip = false)
{
    return requestFor(root, optionsFor(unit, foldersOnly, strip));
}
