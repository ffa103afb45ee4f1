// libzip's functions that the workbook readers and the Word document call, handed on to the
// library when first called (shell/OnDemandLibrary.h).
#include "core/store/OnDemandLibrary.h"

#include <zip.h>

namespace {
// One loader shared by every function below. constinit requires it to be initialized at compile
// time, so a call made while other files' statics are being set up still finds it ready.
constinit velmar::OnDemandLibrary libzip(VELMAR_LIBZIP_SONAME);
}

extern "C" {

// Each definition keeps libzip's own name and C signature, so callers written against zip.h call
// these without change. The macro hands the same arguments, in order, to the library's function of
// that name.
int zip_close(zip_t *archive) { VELMAR_ON_DEMAND(libzip, zip_close, archive); }
void zip_discard(zip_t *archive) { VELMAR_ON_DEMAND(libzip, zip_discard, archive); }
void zip_error_fini(zip_error_t *error) { VELMAR_ON_DEMAND(libzip, zip_error_fini, error); }
void zip_error_init_with_code(zip_error_t *error, int code) { VELMAR_ON_DEMAND(libzip, zip_error_init_with_code, error, code); }
const char *zip_error_strerror(zip_error_t *error) { VELMAR_ON_DEMAND(libzip, zip_error_strerror, error); }
int zip_fclose(zip_file_t *file) { VELMAR_ON_DEMAND(libzip, zip_fclose, file); }
// zip_file_add, zip_source_buffer and zip_source_free add parts to an archive; ZipPackage's
// reading calls none of them.
zip_int64_t zip_file_add(zip_t *archive, const char *name, zip_source_t *source, zip_flags_t flags)
{
    VELMAR_ON_DEMAND(libzip, zip_file_add, archive, name, source, flags);
}
const char *zip_file_strerror(zip_file_t *file) { VELMAR_ON_DEMAND(libzip, zip_file_strerror, file); }
zip_file_t *zip_fopen_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags)
{
    VELMAR_ON_DEMAND(libzip, zip_fopen_index, archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t *file, void *buffer, zip_uint64_t length)
{
    VELMAR_ON_DEMAND(libzip, zip_fread, file, buffer, length);
}
zip_int64_t zip_name_locate(zip_t *archive, const char *name, zip_flags_t flags)
{
    VELMAR_ON_DEMAND(libzip, zip_name_locate, archive, name, flags);
}
// zip_open reports failure through its int out-parameter, which ZipPackage turns into text with
// zip_error_init_with_code and zip_error_strerror.
zip_t *zip_open(const char *path, int flags, int *error) { VELMAR_ON_DEMAND(libzip, zip_open, path, flags, error); }
zip_source_t *zip_source_buffer(zip_t *archive, const void *data, zip_uint64_t length, int freeData)
{
    VELMAR_ON_DEMAND(libzip, zip_source_buffer, archive, data, length, freeData);
}
void zip_source_free(zip_source_t *source) { VELMAR_ON_DEMAND(libzip, zip_source_free, source); }
int zip_stat_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat)
{
    VELMAR_ON_DEMAND(libzip, zip_stat_index, archive, index, flags, stat);
}
void zip_stat_init(zip_stat_t *stat) { VELMAR_ON_DEMAND(libzip, zip_stat_init, stat); }
const char *zip_strerror(zip_t *archive) { VELMAR_ON_DEMAND(libzip, zip_strerror, archive); }

} // extern "C"
