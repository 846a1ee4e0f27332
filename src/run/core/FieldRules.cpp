/*
 * Turns each row of a rule's field list into a TFieldRule with a kind, the columns it writes and
 * keys on, and its parsed cut bounds, regex or element settings. Rule-wide flags and error
 * messages are gathered as it goes. Element fields get consecutive slots in list order. The
 * dataset's cursor ends on the first record.
 */
#include "FieldRules.h"

#include "PelMemoryDataSet.h"
#include "PubStringUnit.h"
#include "RegexMatch.h"
#include "ResultColumns.h"
#include "ScriptRunner.h"

using namespace Qt::StringLiterals;

namespace {

TFieldKind KindOf(const QString &sourceMode, const QString &extractionMode, const QString &value,
                  const QString &proResult)
{
    // Checked first: a field with only PRORESULT is computed whatever its modes say.
    if (value.isEmpty() && !proResult.isEmpty())
        return TFieldKind::Computed;
    if (sourceMode.contains(u"1-"_s)) {
        // Within source mode "1-", element mode is checked first, then a value
        // TScriptRunner::IsPasUnit accepts, then extraction mode "2-".
        if (IsElementMode(extractionMode))
            return TFieldKind::Element;
        if (TScriptRunner::IsPasUnit(value))
            return TFieldKind::Code;
        if (extractionMode.contains(u"2-"_s))
            return TFieldKind::Pattern;
        return TFieldKind::Cut;
    }
    if (sourceMode.contains(u"2-"_s))
        return TFieldKind::Fixed;
    return TFieldKind::Other;
}

} // namespace

TFieldRules ReadFieldRules(TPelMemoryDataSet &fields, const TRecordElements &records)
{
    TFieldRules rules;
    rules.Records = TRecordElements{DelphiTrim(records.Selector), records.Span};
    // Set here by a record selector, and below by any element field.
    rules.ElementRule = !rules.Records.Selector.isEmpty();
    int elementSlot = 0;
    int row = 0;
    for (fields.First(); !fields.Eof(); fields.Next(), ++row) {
        TFieldRule field;
        field.Row = row;
        field.Id = fields.V(u"ID"_s);
        field.Name = fields.V(u"NAME"_s);
        field.Value = fields.V(u"VALUE"_s);
        field.ProResult = fields.V(u"PRORESULT"_s);
        field.Kind = KindOf(fields.V(u"LYSTYLE"_s), fields.V(u"TCSTYLE"_s), field.Value, field.ProResult);
        const QString glValueId = fields.V(u"GLVALUE_ID"_s);
        field.HasAssociatedRule = !glValueId.isEmpty();
        field.OwnColumn = FieldColName(field.Id, QString());
        const bool feedsAssociatedRule =
            field.Kind != TFieldKind::Computed && HasAssociatedValueColumn(glValueId, field.Value);
        // Only a non-computed field with an associated value column writes to its "_GL" column.
        // Its key column uses "_GL" whenever GLVALUE_ID is set.
        field.WriteColumn = feedsAssociatedRule ? FieldColName(field.Id, u"_GL"_s) : field.OwnColumn;
        field.KeyColumn = field.HasAssociatedRule ? FieldColName(field.Id, u"_GL"_s) : field.OwnColumn;
        field.InKey = fields.V(u"FTREP"_s) == u"1"_s;
        if (field.Kind == TFieldKind::Cut)
            field.Cut = ReadCutBounds(field.Value);
        if (field.Kind == TFieldKind::Pattern) {
            auto pattern = std::make_shared<TRegexPattern>(field.Value);
            // An invalid regex leaves Pattern unset; the field is still kept and its error
            // recorded.
            if (pattern->IsValid())
                field.Pattern = std::move(pattern);
            else
                rules.PatternErrors.append(u"字段["_s + field.Name + u"]的正则表达式有误："_s + pattern->Error());
        }
        if (field.Kind == TFieldKind::Element) {
            field.Element = ReadElementField(field.Value);
            field.ElementSlot = elementSlot++;
            rules.ElementRule = true;
            if (const QString problem = ElementFieldProblem(field.Value); !problem.isEmpty())
                rules.ElementErrors.append(u"字段["_s + field.Name + u"]的元素设置有误："_s + problem);
        }
        rules.HasCutOrPattern |= field.Kind == TFieldKind::Cut || field.Kind == TFieldKind::Pattern;
        rules.RunsScripts |= field.Kind == TFieldKind::Code || !field.ProResult.isEmpty();
        // Overwritten on every row, so it ends with the last field's value; it stays false for an
        // empty list.
        rules.LastFieldHasAssociatedRule = field.HasAssociatedRule;
        rules.Fields.append(field);
    }
    fields.First();
    return rules;
}
