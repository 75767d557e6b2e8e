// The GMime functions the mail code calls, with the GObject ones that it and
// GMime's type-check macros call, each forwarding to the library's own: GMime
// is loaded by the first of them and brings GObject with it. GLib's own
// functions (g_free, g_date_time_*) are linked as usual, since Qt loads GLib
// anyway. A function the mail code starts to use needs one line in the table.
#include "framework/mail/GMimeLibrary.h"

#include <gmime/gmime.h>

// Each entry gives a function's return type, its name, its parameter list as declared and the
// argument list passed on. The two lists must name the same parameters in the same order, since
// the argument list is what reaches the library. For example, X(int, g_mime_multipart_get_count,
// (GMimeMultipart *multipart), (multipart)) declares one pointer parameter and passes that same
// pointer on. Only fixed-argument functions fit this shape, because the argument list is a fixed
// tuple. The table is expanded three times below with different macros, and every expansion walks
// the entries in the same order, so an entry can go anywhere in it.
#define QV_GMIME_FUNCTIONS(X) \
    X(const char *, g_mime_charset_iconv_name, (const char *charset), (charset))                                      \
    X(const char *, g_mime_content_disposition_get_parameter,                                                         \
      (GMimeContentDisposition *disposition, const char *name), (disposition, name))                                  \
    X(GMimeParamList *, g_mime_content_disposition_get_parameters, (GMimeContentDisposition *disposition),            \
      (disposition))                                                                                                  \
    X(GMimeContentDisposition *, g_mime_content_disposition_parse, (GMimeParserOptions *options, const char *str),    \
      (options, str))                                                                                                 \
    X(const char *, g_mime_content_type_get_media_subtype, (GMimeContentType *content_type), (content_type))          \
    X(const char *, g_mime_content_type_get_parameter, (GMimeContentType *content_type, const char *name),            \
      (content_type, name))                                                                                           \
    X(GMimeParamList *, g_mime_content_type_get_parameters, (GMimeContentType *content_type), (content_type))         \
    X(gboolean, g_mime_content_type_is_type,                                                                          \
      (GMimeContentType *content_type, const char *type, const char *subtype), (content_type, type, subtype))         \
    X(GMimeContentType *, g_mime_content_type_new, (const char *type, const char *subtype), (type, subtype))          \
    X(GMimeContentType *, g_mime_content_type_parse, (GMimeParserOptions *options, const char *str), (options, str))  \
    X(GMimeContentEncoding, g_mime_data_wrapper_get_encoding, (GMimeDataWrapper *wrapper), (wrapper))                 \
    X(GMimeStream *, g_mime_data_wrapper_get_stream, (GMimeDataWrapper *wrapper), (wrapper))                          \
    X(GMimeDataWrapper *, g_mime_data_wrapper_new_with_stream, (GMimeStream *stream, GMimeContentEncoding encoding),  \
      (stream, encoding))                                                                                             \
    X(ssize_t, g_mime_data_wrapper_write_to_stream, (GMimeDataWrapper *wrapper, GMimeStream *stream),                 \
      (wrapper, stream))                                                                                              \
    X(GMimeFilter *, g_mime_filter_basic_new, (GMimeContentEncoding encoding, gboolean encode), (encoding, encode))   \
    X(GMimeFilter *, g_mime_filter_charset_new, (const char *from_charset, const char *to_charset),                   \
      (from_charset, to_charset))                                                                                     \
    X(void, g_mime_format_options_free, (GMimeFormatOptions *options), (options))                                     \
    X(GMimeFormatOptions *, g_mime_format_options_new, (), ())                                                        \
    X(void, g_mime_format_options_set_newline_format, (GMimeFormatOptions *options, GMimeNewLineFormat newline),      \
      (options, newline))                                                                                             \
    X(const char *, g_mime_header_get_name, (GMimeHeader *header), (header))                                          \
    X(const char *, g_mime_header_get_raw_value, (GMimeHeader *header), (header))                                     \
    X(const char *, g_mime_header_get_value, (GMimeHeader *header), (header))                                         \
    X(int, g_mime_header_list_get_count, (GMimeHeaderList *headers), (headers))                                       \
    X(GMimeHeader *, g_mime_header_list_get_header, (GMimeHeaderList *headers, const char *name), (headers, name))    \
    X(GMimeHeader *, g_mime_header_list_get_header_at, (GMimeHeaderList *headers, int index), (headers, index))       \
    X(void, g_mime_init, (), ())                                                                                      \
    X(InternetAddressList *, g_mime_message_get_addresses, (GMimeMessage *message, GMimeAddressType type),            \
      (message, type))                                                                                                \
    X(InternetAddressList *, g_mime_message_get_bcc, (GMimeMessage *message), (message))                              \
    X(InternetAddressList *, g_mime_message_get_cc, (GMimeMessage *message), (message))                               \
    X(GDateTime *, g_mime_message_get_date, (GMimeMessage *message), (message))                                       \
    X(InternetAddressList *, g_mime_message_get_from, (GMimeMessage *message), (message))                             \
    X(GMimeObject *, g_mime_message_get_mime_part, (GMimeMessage *message), (message))                                \
    X(InternetAddressList *, g_mime_message_get_sender, (GMimeMessage *message), (message))                           \
    X(const char *, g_mime_message_get_subject, (GMimeMessage *message), (message))                                   \
    X(InternetAddressList *, g_mime_message_get_to, (GMimeMessage *message), (message))                               \
    X(GMimeMessage *, g_mime_message_new, (gboolean pretty_headers), (pretty_headers))                                \
    X(GMimeMessage *, g_mime_message_part_get_message, (GMimeMessagePart *part), (part))                              \
    X(GType, g_mime_message_part_get_type, (), ())                                                                    \
    X(void, g_mime_message_set_date, (GMimeMessage *message, GDateTime *date), (message, date))                       \
    X(void, g_mime_message_set_message_id, (GMimeMessage *message, const char *message_id), (message, message_id))    \
    X(void, g_mime_message_set_mime_part, (GMimeMessage *message, GMimeObject *mime_part), (message, mime_part))      \
    X(void, g_mime_message_set_subject, (GMimeMessage *message, const char *subject, const char *charset),            \
      (message, subject, charset))                                                                                    \
    X(void, g_mime_multipart_add, (GMimeMultipart *multipart, GMimeObject *part), (multipart, part))                  \
    X(int, g_mime_multipart_get_count, (GMimeMultipart *multipart), (multipart))                                      \
    X(GMimeObject *, g_mime_multipart_get_part, (GMimeMultipart *multipart, int index), (multipart, index))           \
    X(GType, g_mime_multipart_get_type, (), ())                                                                       \
    X(GMimeMultipart *, g_mime_multipart_new_with_subtype, (const char *subtype), (subtype))                          \
    X(void, g_mime_object_append_header,                                                                              \
      (GMimeObject *object, const char *header, const char *value, const char *charset),                              \
      (object, header, value, charset))                                                                               \
    X(GMimeContentDisposition *, g_mime_object_get_content_disposition, (GMimeObject *object), (object))              \
    X(const char *, g_mime_object_get_content_disposition_parameter, (GMimeObject *object, const char *name),         \
      (object, name))                                                                                                 \
    X(GMimeContentType *, g_mime_object_get_content_type, (GMimeObject *object), (object))                            \
    X(const char *, g_mime_object_get_content_type_parameter, (GMimeObject *object, const char *name),                \
      (object, name))                                                                                                 \
    X(const char *, g_mime_object_get_header, (GMimeObject *object, const char *header), (object, header))            \
    X(GMimeHeaderList *, g_mime_object_get_header_list, (GMimeObject *object), (object))                              \
    X(GType, g_mime_object_get_type, (), ())                                                                          \
    X(void, g_mime_object_set_content_type, (GMimeObject *object, GMimeContentType *content_type),                    \
      (object, content_type))                                                                                         \
    X(void, g_mime_object_set_disposition, (GMimeObject *object, const char *disposition), (object, disposition))     \
    X(ssize_t, g_mime_object_write_to_stream,                                                                         \
      (GMimeObject *object, GMimeFormatOptions *options, GMimeStream *stream), (object, options, stream))             \
    X(GMimeParam *, g_mime_param_list_get_parameter, (GMimeParamList *list, const char *name), (list, name))          \
    X(void, g_mime_param_set_charset, (GMimeParam *param, const char *charset), (param, charset))                     \
    X(GMimeMessage *, g_mime_parser_construct_message, (GMimeParser *parser, GMimeParserOptions *options),            \
      (parser, options))                                                                                              \
    X(GMimeParser *, g_mime_parser_new_with_stream, (GMimeStream *stream), (stream))                                  \
    X(GMimeContentEncoding, g_mime_part_get_best_content_encoding,                                                    \
      (GMimePart *mime_part, GMimeEncodingConstraint constraint), (mime_part, constraint))                            \
    X(GMimeDataWrapper *, g_mime_part_get_content, (GMimePart *mime_part), (mime_part))                               \
    X(const char *, g_mime_part_get_filename, (GMimePart *mime_part), (mime_part))                                    \
    X(GType, g_mime_part_get_type, (), ())                                                                            \
    X(gboolean, g_mime_part_is_attachment, (GMimePart *mime_part), (mime_part))                                       \
    X(GMimePart *, g_mime_part_new, (), ())                                                                           \
    X(void, g_mime_part_set_content, (GMimePart *mime_part, GMimeDataWrapper *content), (mime_part, content))         \
    X(void, g_mime_part_set_content_encoding, (GMimePart *mime_part, GMimeContentEncoding encoding),                  \
      (mime_part, encoding))                                                                                          \
    X(void, g_mime_part_set_filename, (GMimePart *mime_part, const char *filename), (mime_part, filename))            \
    X(int, g_mime_stream_cat_add_source, (GMimeStreamCat *cat, GMimeStream *source), (cat, source))                   \
    X(GType, g_mime_stream_cat_get_type, (), ())                                                                      \
    X(GMimeStream *, g_mime_stream_cat_new, (), ())                                                                   \
    X(gboolean, g_mime_stream_eos, (GMimeStream *stream), (stream))                                                   \
    X(GType, g_mime_stream_file_get_type, (), ())                                                                     \
    X(GMimeStream *, g_mime_stream_file_new, (FILE *fp), (fp))                                                        \
    X(void, g_mime_stream_file_set_owner, (GMimeStreamFile *stream, gboolean owner), (stream, owner))                 \
    X(int, g_mime_stream_filter_add, (GMimeStreamFilter *stream, GMimeFilter *filter), (stream, filter))              \
    X(GType, g_mime_stream_filter_get_type, (), ())                                                                   \
    X(GMimeStream *, g_mime_stream_filter_new, (GMimeStream *stream), (stream))                                       \
    X(int, g_mime_stream_flush, (GMimeStream *stream), (stream))                                                      \
    X(GMimeStream *, g_mime_stream_fs_new, (int fd), (fd))                                                            \
    X(GMimeStream *, g_mime_stream_fs_open, (const char *path, int flags, int mode, GError **err),                    \
      (path, flags, mode, err))                                                                                       \
    X(gint64, g_mime_stream_length, (GMimeStream *stream), (stream))                                                  \
    X(GByteArray *, g_mime_stream_mem_get_byte_array, (GMimeStreamMem *mem), (mem))                                   \
    X(GType, g_mime_stream_mem_get_type, (), ())                                                                      \
    X(GMimeStream *, g_mime_stream_mem_new, (), ())                                                                   \
    X(GMimeStream *, g_mime_stream_mem_new_with_buffer, (const char *buffer, size_t len), (buffer, len))              \
    X(ssize_t, g_mime_stream_read, (GMimeStream *stream, char *buf, size_t len), (stream, buf, len))                  \
    X(int, g_mime_stream_reset, (GMimeStream *stream), (stream))                                                      \
    X(ssize_t, g_mime_stream_write, (GMimeStream *stream, const char *buf, size_t len), (stream, buf, len))           \
    X(GType, g_mime_text_part_get_type, (), ())                                                                       \
    X(GMimeTextPart *, g_mime_text_part_new_with_subtype, (const char *subtype), (subtype))                           \
    X(void, g_mime_text_part_set_charset, (GMimeTextPart *mime_part, const char *charset), (mime_part, charset))      \
    X(char *, g_mime_utils_decode_8bit, (GMimeParserOptions *options, const char *text, size_t len),                  \
      (options, text, len))                                                                                           \
    X(char *, g_mime_utils_generate_message_id, (const char *fqdn), (fqdn))                                           \
    X(char *, g_mime_utils_header_decode_text, (GMimeParserOptions *options, const char *text), (options, text))      \
    X(char *, g_mime_utils_header_unfold, (const char *value), (value))                                               \
    X(void, g_object_unref, (gpointer object), (object))                                                              \
    X(GTypeInstance *, g_type_check_instance_cast, (GTypeInstance *instance, GType iface_type),                       \
      (instance, iface_type))                                                                                         \
    X(gboolean, g_type_check_instance_is_a, (GTypeInstance *instance, GType iface_type), (instance, iface_type))      \
    X(const char *, internet_address_get_name, (InternetAddress *ia), (ia))                                           \
    X(InternetAddressList *, internet_address_group_get_members, (InternetAddressGroup *group), (group))              \
    X(GType, internet_address_group_get_type, (), ())                                                                 \
    X(int, internet_address_list_add, (InternetAddressList *list, InternetAddress *ia), (list, ia))                   \
    X(InternetAddress *, internet_address_list_get_address, (InternetAddressList *list, int index), (list, index))    \
    X(int, internet_address_list_length, (InternetAddressList *list), (list))                                         \
    X(InternetAddressList *, internet_address_list_parse, (GMimeParserOptions *options, const char *str),             \
      (options, str))                                                                                                 \
    X(const char *, internet_address_mailbox_get_addr, (InternetAddressMailbox *mailbox), (mailbox))                  \
    X(GType, internet_address_mailbox_get_type, (), ())                                                               \
    X(InternetAddress *, internet_address_mailbox_new, (const char *name, const char *addr), (name, addr))            \
    X(void, internet_address_set_charset, (InternetAddress *ia, const char *charset), (ia, charset))

namespace {

// Expands the table inside an unnamed enum whose underlying type is std::size_t, giving one
// constant per entry in table order. The names handed to the library come from the same table in
// the same order, so the constants stay in step with them. The enum lives in an unnamed namespace,
// so it stays private to this file.
enum : std::size_t { QV_GMIME_FUNCTIONS(QV_LAZY_INDEX) };

// Returns the function array of the single library object. Going through GMimeLibrary means the
// first call here also creates that object.
void *const *lazyFunctions()
{
    // Qualified with qv:: because this unnamed namespace sits at global scope, outside qv.
    return qv::GMimeLibrary().Functions();
}

} // namespace

namespace qv {

// The object is created on the first call, and C++ guarantees that a function-local static is
// initialised only once, even when threads race to it.
LazyLibrary &GMimeLibrary()
{
    // Never destroyed: GMime objects may still be released while other statics go.
    static LazyLibrary &library = *new LazyLibrary("libgmime-3.0.so.0", {QV_GMIME_FUNCTIONS(QV_LAZY_NAME)});
    // Every caller, lazyFunctions included, gets this one object, so the whole program shares a
    // single name list and function array.
    return library;
}

} // namespace qv

// Expanded last and at global scope, after the enum and lazyFunctions, so each forwarder defines
// the global name that gmime.h declares, uses that header's parameter types and has those earlier
// names in reach.
QV_GMIME_FUNCTIONS(QV_LAZY_FORWARD)
