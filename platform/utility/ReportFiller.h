#pragma once
// Fills a template with rows and variables: lays the bands out on pages and resolves every
// expression, so that painting (preview, printer, PDF) and the headless dump only read the
// result.
#include "ReportTemplate.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace qz::utility {

// The rows a report is filled from: a query's result or a data file.
struct ReportData {
    QStringList fields;
    std::vector<QVariantList> rows;

    // Position of the field, compared case-insensitively, or -1.
    int fieldIndex(const QString& name) const;
};

// One resolved item at its place on a page (millimetres from the page's top left corner).
struct PlacedItem {
    ItemType type = ItemType::Text;
    QRectF rect;
    QString text;
    QByteArray picture; // encoded image bytes
    Qt::Alignment align;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool border = false;
    QColor fill;
};

struct FilledPage {
    std::vector<PlacedItem> items;
};

struct FilledReport {
    QString title;
    QSizeF pageSize;
    QString fontFamily;
    std::vector<FilledPage> pages;
};

struct FillContext {
    // Variables by lower-case name.
    std::map<QString, QString> variables;
    // The caption of a language key, for [@Key].
    std::function<QString(const QString&)> caption;
    // The program folder, for picture files; ends with "/".
    QString programFolder;
};

// Told how far a long step has come: rows laid out, pages painted.
using ProgressCallback = std::function<void(int done)>;

// progress, when set, is told the rows laid out so far after each row.
FilledReport fillReport(const ReportTemplate& report, const ReportData& data, const FillContext& context,
                        const ProgressCallback& progress = {});

} // namespace qz::utility
