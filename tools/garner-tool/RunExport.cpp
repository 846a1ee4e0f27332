#include "RunExport.h"

#include "DataTable.h"
#include "ResultExport.h"

using namespace Qt::StringLiterals;

bool ExportRuleResults(const TDataTable &table, const QString &file, const QString &format, QString &error)
{
    const std::optional<TExportFormat> chosen = FormatOfName(format);
    if (!chosen) {
        error = u"no export format is named %1"_s.arg(format);
        return false;
    }
    TExportOptions options;
    options.Format = *chosen;
    options.Columns = VisibleExportColumns(table);
    try {
        ExportResults(table, options, file);
        return true;
    } catch (const TExportError &e) {
        error = e.Message();
        return false;
    }
}
