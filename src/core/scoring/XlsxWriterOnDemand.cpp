// libxlsxwriter's functions that the results export and the answer template call, handed on to
// the library when first called (shell/OnDemandLibrary.h).
#include "core/store/OnDemandLibrary.h"

#include <xlsxwriter.h>

namespace {
// constinit makes this object constant-initialised, so it is ready before any dynamic initialiser
// runs and an export call can come at any time; the library's file name comes from the
// VELMAR_LIBXLSXWRITER_SONAME macro.
constinit velmar::OnDemandLibrary libxlsxwriter(VELMAR_LIBXLSXWRITER_SONAME);
}

extern "C" {

// Each definition repeats a declaration from the included xlsxwriter.h with C linkage, so its
// parameter and return types must match that header exactly: C linkage allows no overloads, so any
// difference fails to compile.
void format_set_align(lxw_format *format, uint8_t alignment)
{
    VELMAR_ON_DEMAND(libxlsxwriter, format_set_align, format, alignment);
}
// The arguments go on unchanged and in the library's own order; nothing is checked or converted on
// the way.
void format_set_bg_color(lxw_format *format, lxw_color_t color)
{
    VELMAR_ON_DEMAND(libxlsxwriter, format_set_bg_color, format, color);
}
void format_set_bold(lxw_format *format) { VELMAR_ON_DEMAND(libxlsxwriter, format_set_bold, format); }
void format_set_border(lxw_format *format, uint8_t style) { VELMAR_ON_DEMAND(libxlsxwriter, format_set_border, format, style); }
void format_set_text_wrap(lxw_format *format) { VELMAR_ON_DEMAND(libxlsxwriter, format_set_text_wrap, format); }
// The functions that return a value have only the macro as their body, so what they return is
// whatever the macro's expansion returns from the library call.
char *lxw_strerror(lxw_error error) { VELMAR_ON_DEMAND(libxlsxwriter, lxw_strerror, error); }
lxw_format *workbook_add_format(lxw_workbook *workbook) { VELMAR_ON_DEMAND(libxlsxwriter, workbook_add_format, workbook); }
lxw_worksheet *workbook_add_worksheet(lxw_workbook *workbook, const char *name)
{
    VELMAR_ON_DEMAND(libxlsxwriter, workbook_add_worksheet, workbook, name);
}
lxw_error workbook_close(lxw_workbook *workbook) { VELMAR_ON_DEMAND(libxlsxwriter, workbook_close, workbook); }
// workbook_new and workbook_new_opt are separate symbols of the library, so each is forwarded on
// its own; the first takes no options.
lxw_workbook *workbook_new(const char *path) { VELMAR_ON_DEMAND(libxlsxwriter, workbook_new, path); }
lxw_workbook *workbook_new_opt(const char *path, lxw_workbook_options *options)
{
    VELMAR_ON_DEMAND(libxlsxwriter, workbook_new_opt, path, options);
}
// The range bounds go first row, first column, last row, last column, as the header declares them.
lxw_error worksheet_data_validation_range(lxw_worksheet *sheet, lxw_row_t firstRow, lxw_col_t firstColumn,
                                          lxw_row_t lastRow, lxw_col_t lastColumn, lxw_data_validation *validation)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_data_validation_range, sheet, firstRow, firstColumn, lastRow, lastColumn,
                     validation);
}
void worksheet_freeze_panes(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_freeze_panes, sheet, row, column);
}
// The merged range takes its text and format in the same call, after the four bounds.
lxw_error worksheet_merge_range(lxw_worksheet *sheet, lxw_row_t firstRow, lxw_col_t firstColumn, lxw_row_t lastRow,
                                lxw_col_t lastColumn, const char *text, lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_merge_range, sheet, firstRow, firstColumn, lastRow, lastColumn, text, format);
}
// The void functions forward the same way; the library hands them no result to pass back.
void worksheet_right_to_left(lxw_worksheet *sheet) { VELMAR_ON_DEMAND(libxlsxwriter, worksheet_right_to_left, sheet); }
lxw_error worksheet_set_column(lxw_worksheet *sheet, lxw_col_t first, lxw_col_t last, double width, lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_set_column, sheet, first, last, width, format);
}
lxw_error worksheet_set_column_opt(lxw_worksheet *sheet, lxw_col_t first, lxw_col_t last, double width,
                                   lxw_format *format, lxw_row_col_options *options)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_set_column_opt, sheet, first, last, width, format, options);
}
lxw_error worksheet_set_row(lxw_worksheet *sheet, lxw_row_t row, double height, lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_set_row, sheet, row, height, format);
}
lxw_error worksheet_write_blank(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_write_blank, sheet, row, column, format);
}
lxw_error worksheet_write_number(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, double number, lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_write_number, sheet, row, column, number, format);
}
// The text goes on as the caller's C string; this file neither copies nor converts it.
lxw_error worksheet_write_string(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const char *text,
                                 lxw_format *format)
{
    VELMAR_ON_DEMAND(libxlsxwriter, worksheet_write_string, sheet, row, column, text, format);
}

} // extern "C"
