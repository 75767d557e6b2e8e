/*
 * Converts between TMailMessage and mail text through GMime. For writing, newGMimeMessage builds a
 * GMime message from the addresses, subject, date and extra headers. It generates a Message-Id
 * when none is given, and the body is one text part or a multipart/mixed. writeTo then serialises
 * that message with CRLF line ends. For parsing, parseMessage uses Parser, which reads addresses
 * and the subject from raw headers prepared by JoinEncodedWords. It keeps text parts as UTF-8 up
 * to MaxMailText and writes each attachment's decoded content to a new file, and SavedFiles
 * deletes those files unless the parse completes. initGMime runs once before GMime is used, called
 * from writeTo and the parse entry points.
 */
#include "framework/mail/MailMessage.h"

#include "framework/mail/MailHeaderText.h"

#include "platform/Exception.h"
#include "platform/StringList.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <cstdlib>

namespace qv {

namespace {

void initGMime()
{
    // call_once makes concurrent first callers run g_mime_init only once.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Tolerates null. A GPtr owns exactly one reference and drops it when destroyed.
struct GObjectUnref {
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(void *memory) const { g_free(memory); }
};
using GChars = std::unique_ptr<char, GFree>;

std::string text(const char *value)
{
    // A null string from GMime becomes an empty string.
    return value ? std::string(value) : std::string();
}

// GMime reads "," as the list separator and ";" as the end of a group; users
// separate with either, so semicolons outside quotes become commas first.
std::string commaSeparated(const std::string &list)
{
    std::string out = list;
    bool quoted = false;
    // A backslash inside quotes skips the next character, so an escaped quote does not end the
    // quoted string. For example, a@x; "b;c" <b@y> becomes a@x, "b;c" <b@y>.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\\' && quoted)
            ++i;
        else if (out[i] == '"')
            quoted = !quoted;
        else if (out[i] == ';' && !quoted)
            out[i] = ',';
    }
    return out;
}

void appendMailboxes(InternetAddressList *list, TMailAddressList &out)
{
    if (!list)
        return;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        // Groups are flattened recursively, so their members appear in place of the group.
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            appendMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
            continue;
        }
        TMailAddress mailbox{text(internet_address_get_name(address)),
                             text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)))};
        // Entries for which Empty() is true are dropped.
        if (!mailbox.Empty())
            out.push_back(std::move(mailbox));
    }
}

// The value of object's header name as sent, unfolded, with its split
// encoded-words joined (JoinEncodedWords); nothing when there is none.
std::optional<std::string> preparedHeader(GMimeObject *object, const char *name)
{
    GMimeHeader *header = g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    const char *raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    // Returns nothing when the header is missing or has no raw value.
    if (!raw)
        return std::nullopt;
    GChars unfolded(g_mime_utils_header_unfold(raw));
    return JoinEncodedWords(unfolded.get());
}

// ---- formatting ----

// Non-ASCII names and file names are encoded as UTF-8 rather than in the smallest
// charset that happens to fit.
void addMailbox(GMimeMessage *message, GMimeAddressType type, const TMailAddress &mailbox)
{
    if (mailbox.Empty())
        return;
    GPtr<InternetAddress> address(internet_address_mailbox_new(mailbox.Name.c_str(), mailbox.Address.c_str()));
    // Makes GMime encode a non-ASCII name as UTF-8.
    internet_address_set_charset(address.get(), "utf-8");
    internet_address_list_add(g_mime_message_get_addresses(message, type), address.get());
}

// GMime encodes a short name (RFC 2231) only when it holds non-ASCII bytes and
// writes ASCII control characters raw into the quoted value, where a line
// break ends the header and starts another. They become "_".
std::string withoutControlCharacters(std::string name)
{
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '_';
    return name;
}

void setFileName(GMimePart *part, const std::string &fileName)
{
    const std::string name = withoutControlCharacters(fileName);
    // Setting the file name gives the part both a Content-Disposition "filename" and a
    // Content-Type "name". Each of them then gets the utf-8 charset.
    g_mime_part_set_filename(part, name.c_str());
    GMimeObject *object = GMIME_OBJECT(part);
    g_mime_param_set_charset(
        g_mime_param_list_get_parameter(
            g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(object)), "filename"),
        "utf-8");
    g_mime_param_set_charset(
        g_mime_param_list_get_parameter(
            g_mime_content_type_get_parameters(g_mime_object_get_content_type(object)), "name"),
        "utf-8");
}

std::string textSubtype(const std::string &contentType)
{
    // "text/html; charset=x" gives "html". A non-text type or an unparsable one gives "plain".
    GPtr<GMimeContentType> type(g_mime_content_type_parse(nullptr, contentType.c_str()));
    if (type && g_mime_content_type_is_type(type.get(), "text", "*"))
        return text(g_mime_content_type_get_media_subtype(type.get()));
    return "plain";
}

GMimeObject *newTextPart(const std::string &subtype, const std::string &content)
{
    // The content goes in as it is: setting it as text would let GMime re-encode
    // it in a charset of its choosing.
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(subtype.c_str());
    // The caller's content is wrapped with no transfer encoding declared, so GMime treats it as
    // raw bytes.
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(content.data(), content.size()));
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), wrapper.get());
    g_mime_text_part_set_charset(part, "utf-8");
    // With the 7bit constraint, GMime picks the transfer encoding from the content's bytes. The
    // caller owns the single reference of the returned part.
    g_mime_part_set_content_encoding(
        GMIME_PART(part), g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GPtr<GMimeStream> openForReading(const std::string &path)
{
    GError *error = nullptr;
    GPtr<GMimeStream> stream(g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, &error));
    if (!stream) {
        // The reason comes from the GError when there is one, otherwise from errno.
        const std::string reason = error ? error->message : std::strerror(errno);
        if (error)
            g_error_free(error);
        throw Exception("Cannot open file \"" + path + "\". " + reason);
    }
    return stream;
}

GMimeObject *newAttachmentPart(const TMailPart &attachment)
{
    // Throws before any part exists when the file cannot be opened.
    GPtr<GMimeStream> content = openForReading(attachment.StoredPathName);
    GPtr<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(content.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    GMimePart *part = g_mime_part_new();
    GPtr<GMimeContentType> type;
    if (!attachment.ContentType.empty())
        type.reset(g_mime_content_type_parse(nullptr, attachment.ContentType.c_str()));
    // A missing or unparsable content type falls back to application/octet-stream.
    if (!type)
        type.reset(g_mime_content_type_new("application", "octet-stream"));
    g_mime_object_set_content_type(GMIME_OBJECT(part), type.get());
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    if (!attachment.FileName.empty())
        setFileName(part, attachment.FileName);
    g_mime_part_set_content(part, wrapper.get());
    // Attachments are always base64, whatever their content.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

GMimeObject *newPart(const TMailPart &part)
{
    if (part.Kind == TMailPartKind::Attachment)
        return newAttachmentPart(part);
    return newTextPart(textSubtype(part.ContentType), part.Text);
}

GMimeObject *newBody(const TMailMessage &message)
{
    // With no parts, the body is a single text/plain part.
    if (message.Parts.empty())
        return newTextPart("plain", message.Body);
    GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    // The multipart takes its own reference, so the one returned by newPart is dropped.
    auto add = [&](GMimeObject *part) {
        g_mime_multipart_add(mixed.get(), part);
        g_object_unref(part);
    };
    // An empty body text adds no part.
    if (!message.Body.empty())
        add(newTextPart("plain", message.Body));
    for (const TMailPart &part : message.Parts)
        add(newPart(part));
    // release hands the multipart's reference to the caller.
    return GMIME_OBJECT(mixed.release());
}

bool hasHeader(const TMailMessage &message, std::string_view name)
{
    // Header names compare without case.
    for (const auto &[header, value] : message.Headers)
        if (SameTextAscii(header, name))
            return true;
    return false;
}

std::string domainOf(const std::string &address)
{
    const auto at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

GPtr<GMimeMessage> newGMimeMessage(const TMailMessage &message)
{
    GPtr<GMimeMessage> out(g_mime_message_new(TRUE));
    addMailbox(out.get(), GMIME_ADDRESS_TYPE_FROM, message.From);
    addMailbox(out.get(), GMIME_ADDRESS_TYPE_SENDER, message.Sender);
    for (const TMailAddress &to : message.To)
        addMailbox(out.get(), GMIME_ADDRESS_TYPE_TO, to);
    for (const TMailAddress &cc : message.CC)
        addMailbox(out.get(), GMIME_ADDRESS_TYPE_CC, cc);
    g_mime_message_set_subject(out.get(), message.Subject.c_str(), "utf-8");

    // Date holds Unix seconds, shown in local time. Without a Date, the current time is used.
    GDateTime *date = message.Date ? g_date_time_new_from_unix_local(*message.Date) : g_date_time_new_now_local();
    g_mime_message_set_date(out.get(), date);
    g_date_time_unref(date);

    // Extra headers are appended in their given order, with non-ASCII text encoded as UTF-8.
    for (const auto &[name, value] : message.Headers)
        g_mime_object_append_header(GMIME_OBJECT(out.get()), name.c_str(), value.c_str(), "utf-8");
    // A Message-Id is generated only when no header of that name, in any case, was given.
    if (!hasHeader(message, "Message-Id")) {
        GChars id(g_mime_utils_generate_message_id(domainOf(message.From.Address).c_str()));
        g_mime_message_set_message_id(out.get(), id.get());
    }

    GPtr<GMimeObject> body(newBody(message));
    // The message takes its own reference to the body, and body then drops the one newBody
    // returned.
    g_mime_message_set_mime_part(out.get(), body.get());
    return out;
}

void writeTo(const TMailMessage &message, GMimeStream *stream)
{
    initGMime();
    GPtr<GMimeMessage> built = newGMimeMessage(message);
    GMimeFormatOptions *options = g_mime_format_options_new();
    // Lines end in CRLF.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(built.get()), options, stream);
    g_mime_format_options_free(options);
    // A negative write count or a failed flush throws with errno's text.
    if (written < 0 || g_mime_stream_flush(stream) != 0)
        throw Exception(std::string("Cannot write the message. ") + std::strerror(errno));
}

// ---- parsing ----

void addFilter(GMimeStream *filtered, GMimeFilter *filter)
{
    // Ignores a null filter. The filter stream holds its own reference, so the caller's is
    // dropped.
    if (!filter)
        return;
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), filter);
    g_object_unref(filter);
}

bool isBase64Symbol(char c)
{
    return g_ascii_isalnum(c) || c == '+' || c == '/' || c == '=';
}

// The padding that base64 content of that many symbols lost at its end: two
// or three symbols of a last group hold one or two bytes, which GMime's
// decoder drops without it; one holds none.
std::string_view lostPadding(std::size_t symbols)
{
    const std::size_t rest = symbols % 4;
    // For example, 6 symbols gives "==", 7 gives "=", and 5 or 8 gives nothing. Padding already
    // present counts as symbols, so "QQ==" adds none.
    return rest >= 2 ? std::string_view("==").substr(0, 4 - rest) : std::string_view();
}

// Base64 text content with the padding it lost put back. Counted only within
// a bound: the text of a longer part is cut before its end anyway.
GPtr<GMimeStream> withLostPadding(GMimeStream *source)
{
    GPtr<GMimeStream> whole(g_mime_stream_cat_new());
    // The source always comes first. The padding, when there is any, is read after it.
    g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), source);
    const gint64 length = g_mime_stream_length(source);
    // When the length is unknown or above 4 × MaxMailText, the source is passed on as it is,
    // without counting.
    if (length < 0 || length > gint64(4 * MaxMailText))
        return whole;
    char chunk[64 * 1024];
    std::size_t symbols = 0;
    for (ssize_t got; (got = g_mime_stream_read(source, chunk, sizeof chunk)) > 0;)
        symbols += std::size_t(std::count_if(chunk, chunk + got, isBase64Symbol));
    // Counting reads the whole source, so it is rewound before the cat stream reads it.
    g_mime_stream_reset(source);
    const std::string_view padding = lostPadding(symbols);
    if (!padding.empty()) {
        GPtr<GMimeStream> tail(g_mime_stream_mem_new_with_buffer(padding.data(), padding.size()));
        g_mime_stream_cat_add_source(GMIME_STREAM_CAT(whole.get()), tail.get());
    }
    return whole;
}

// The part's content as GMime gives its text: transfer encoding undone, then
// converted from its charset to UTF-8 (bytes as they are without one), read
// as a stream rather than into memory.
GPtr<GMimeStream> decodedText(GMimeObject *part, GMimeDataWrapper *content)
{
    GMimeStream *source = g_mime_data_wrapper_get_stream(content);
    // Rewinds so decoding starts at the content's first byte.
    g_mime_stream_reset(source);
    GPtr<GMimeStream> padded;
    if (g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64)
        padded = withLostPadding(source);
    // The filter stream holds its own reference to its source, so the cat stream outlives padded.
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(padded ? padded.get() : source));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE)
        addFilter(filtered.get(), g_mime_filter_basic_new(encoding, FALSE));
    // Transfer decoding comes first, then charset conversion. A part without a charset parameter
    // passes its bytes through unconverted.
    if (const char *charset = g_mime_object_get_content_type_parameter(part, "charset"))
        addFilter(filtered.get(), g_mime_filter_charset_new(charset, "utf-8"));
    return filtered;
}

// The bytes of an incomplete UTF-8 sequence at the end of text, which a cut
// may leave.
std::size_t brokenTail(const std::string &text)
{
    const std::size_t size = text.size();
    // Looks at no more than the last 4 bytes. If text ends in E2 82 (two bytes of a three-byte
    // character), back reaches 2 at 0xE2, the length is 3 and 2 is returned. A complete E2 82 AC
    // gives 0.
    for (std::size_t back = 1; back <= std::min<std::size_t>(size, 4); ++back) {
        const auto c = static_cast<unsigned char>(text[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the sequence starts further back
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// At most limit bytes of the stream, never ending in a split character; the
// rest is not read. Like GMime's own text, it ends at a NUL.
std::string readText(GMimeStream *stream, std::size_t limit)
{
    std::string out;
    char chunk[64 * 1024];
    while (out.size() < limit && !g_mime_stream_eos(stream)) {
        // Each read asks only for what is left under limit, so the stream is never read past it.
        const ssize_t got = g_mime_stream_read(stream, chunk, std::min(sizeof chunk, limit - out.size()));
        if (got < 0)
            break;
        const std::size_t start = out.size();
        out.append(chunk, std::size_t(got));
        // Only the newly appended bytes are searched. The text ends at the first NUL, and the rest
        // of the stream is left unread.
        if (const auto nul = out.find('\0', start); nul != std::string::npos) {
            out.resize(nul);
            return out;
        }
    }
    // Trimming happens only when the limit was reached, since only a cut can split a character.
    if (out.size() == limit)
        out.resize(limit - brokenTail(out));
    return out;
}

// Base64 content decoded as mail programs decode it: a last group that lost
// its padding still gives its bytes (GMime's decoder drops them). Returns the
// bytes written, or -1.
ssize_t writeBase64Decoded(GMimeStream *source, GMimeStream *target)
{
    g_mime_stream_reset(source);
    char in[48 * 1024];
    // 48 KiB of input decodes to at most 36 KiB, plus 3 bytes carried in the decoder's state.
    guchar out[sizeof in / 4 * 3 + 3];
    int state = 0;
    guint save = 0;
    size_t symbols = 0;
    ssize_t total = 0;
    const auto put = [&](const char *text, size_t length) {
        const size_t decoded = g_base64_decode_step(text, length, out, &state, &save);
        // A short write makes put fail, and the function then returns -1.
        if (g_mime_stream_write(target, reinterpret_cast<const char *>(out), decoded) != ssize_t(decoded))
            return false;
        total += ssize_t(decoded);
        return true;
    };
    for (ssize_t got; (got = g_mime_stream_read(source, in, sizeof in)) > 0;) {
        // Symbols are counted across the whole content, so the padding decision is made on the
        // total.
        symbols += size_t(std::count_if(in, in + got, isBase64Symbol));
        if (!put(in, size_t(got)))
            return -1;
    }
    const std::string_view padding = lostPadding(symbols);
    if (!padding.empty() && !put(padding.data(), padding.size()))
        return -1;
    return total;
}

// Numbers the attachment files of this process, whatever folder they go to.
std::atomic<unsigned long> fileCounter{0};

// Attachment files written so far; removed again unless the parse completes.
class SavedFiles {
public:
    // Removes every file still listed and ignores errors, so a parse that throws leaves no
    // attachment files behind.
    ~SavedFiles()
    {
        for (const auto &file : files_) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
    void add(const std::string &file) { files_.push_back(file); }
    // Empties the list, so the destructor removes nothing.
    void keep() { files_.clear(); }

private:
    std::vector<std::string> files_;
};

struct Parser {
    std::filesystem::path folder;
    SavedFiles saved;
    TMailMessage message;

    // Creates a file with a unique name in folder, records it in saved, and gives its descriptor
    // to stream.
    std::string newFile(GPtr<GMimeStream> &stream)
    {
        if (folder.empty())
            throw Exception("No folder given for the message's attachments.");
        // Created as any new file is, under the umask: the file is moved into
        // the download folder as it is and must not arrive owner-only.
        std::string name;
        int fd = -1;
        // O_EXCL fails on an existing name, and the loop then tries the next number: if "qvmail-7"
        // exists, "qvmail-8" is tried. Any error other than EEXIST ends the loop.
        do {
            name = (folder / ("qvmail-" + std::to_string(++fileCounter))).string();
            fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EEXIST);
        if (fd < 0)
            throw Exception("Cannot create file \"" + name + "\". " + std::strerror(errno));
        // Recorded before anything is written, so a later throw removes the file.
        saved.add(name);
        // The fs stream takes ownership of fd.
        stream.reset(g_mime_stream_fs_new(fd));
        return name;
    }

    static void finish(ssize_t written, GMimeStream *stream, const std::string &file)
    {
        if (written < 0 || g_mime_stream_flush(stream) != 0)
            throw Exception("Cannot write file \"" + file + "\". " + std::strerror(errno));
    }

    std::string saveContent(GMimeObject *object)
    {
        GPtr<GMimeStream> stream;
        const std::string file = newFile(stream);
        // A message/rfc822 part is written whole. A null inner message leaves the file empty.
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            finish(inner ? g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream.get()) : 0,
                   stream.get(), file);
        } else {
            GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
            ssize_t written = 0;
            // Base64 goes through writeBase64Decoded so that an unpadded last group keeps its
            // bytes. Other encodings are undone by the data wrapper, and a part without content
            // gives an empty file.
            if (content && g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64)
                written = writeBase64Decoded(g_mime_data_wrapper_get_stream(content), stream.get());
            else if (content)
                written = g_mime_data_wrapper_write_to_stream(content, stream.get());
            finish(written, stream.get(), file);
        }
        return file;
    }

    // Content-Disposition's "filename", else Content-Type's "name", read
    // from the headers as sent (GMime's own reading loses split names and
    // the backslashes of Windows paths).
    static std::string fileNameOf(GMimeObject *object)
    {
        if (const std::optional<std::string> raw = preparedHeader(object, "Content-Disposition")) {
            GPtr<GMimeContentDisposition> disposition(
                g_mime_content_disposition_parse(nullptr, KeepLoneBackslashes(*raw).c_str()));
            if (const char *name = disposition ? g_mime_content_disposition_get_parameter(disposition.get(), "filename")
                                               : nullptr)
                return name;
        }
        if (const std::optional<std::string> raw = preparedHeader(object, "Content-Type")) {
            GPtr<GMimeContentType> type(g_mime_content_type_parse(nullptr, KeepLoneBackslashes(*raw).c_str()));
            if (const char *name = type ? g_mime_content_type_get_parameter(type.get(), "name") : nullptr)
                return name;
        }
        // Empty when neither header has a name.
        return {};
    }

    static bool isAttachment(GMimeObject *object)
    {
        // Every leaf that is not a text part counts as an attachment, message/rfc822 parts
        // included.
        if (!GMIME_IS_TEXT_PART(object))
            return true;
        // A text part counts only when GMime marks it as an attachment or it carries a file name.
        return g_mime_part_is_attachment(GMIME_PART(object)) || !fileNameOf(object).empty();
    }

    static std::string contentTypeOf(GMimeObject *object)
    {
        const char *header = g_mime_object_get_header(object, "Content-Type");
        // The value as GMime stores it. A part without the header defaults to text/plain.
        return header ? std::string(header) : std::string("text/plain");
    }

    // Text parts are read only as far as MaxMailText: the rest of a longer
    // part stays in the message's stream, unread.
    static std::string textOf(GMimeObject *object)
    {
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(object));
        if (!content)
            return {};
        return readText(decodedText(object, content).get(), MaxMailText);
    }

    void addLeaf(GMimeObject *object)
    {
        TMailPart part;
        part.ContentType = contentTypeOf(object);
        if (isAttachment(object)) {
            part.Kind = TMailPartKind::Attachment;
            part.FileName = fileNameOf(object);
            part.StoredPathName = saveContent(object);
        } else {
            part.Text = textOf(object);
        }
        message.Parts.push_back(std::move(part));
    }

    void addParts(GMimeObject *object)
    {
        // Depth-first: the leaves of nested multiparts are added in order, with every child of
        // each multipart kept.
        if (!GMIME_IS_MULTIPART(object)) {
            addLeaf(object);
            return;
        }
        GMimeMultipart *multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            addParts(g_mime_multipart_get_part(multipart, i));
    }

    void readBody(GMimeObject *top)
    {
        if (!top)
            return;
        // A lone text part that is not an attachment becomes Body. Otherwise every leaf goes into
        // Parts and Body stays empty.
        if (!GMIME_IS_MULTIPART(top) && !isAttachment(top))
            message.Body = textOf(top);
        else
            addParts(top);
    }

    static bool isMappedHeader(const char *name)
    {
        // These headers become fields of the message or describe its MIME structure, so they are
        // left out of Headers. Names compare without case.
        static const char *const mapped[] = {"From", "Sender", "To", "Cc", "Bcc", "Subject", "Date",
                                             "MIME-Version", "Content-Type", "Content-Transfer-Encoding",
                                             "Content-Disposition"};
        for (const char *known : mapped)
            if (SameTextAscii(known, name))
                return true;
        return false;
    }

    // The mailboxes of an address header, read as fileNameOf reads names.
    static TMailAddressList addressesOf(GMimeMessage *parsed, const char *name)
    {
        TMailAddressList all;
        if (const std::optional<std::string> raw = preparedHeader(GMIME_OBJECT(parsed), name)) {
            // Unlike ParseAddressList, semicolons are not turned into commas, so GMime's group
            // syntax applies.
            GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, raw->c_str()));
            appendMailboxes(list.get(), all);
        }
        return all;
    }

    static std::string subjectOf(GMimeMessage *parsed)
    {
        const std::optional<std::string> raw = preparedHeader(GMIME_OBJECT(parsed), "Subject");
        if (!raw)
            return {};
        GChars decoded(g_mime_utils_header_decode_text(nullptr, raw->c_str()));
        return text(decoded.get());
    }

    void readHeaders(GMimeMessage *parsed)
    {
        // Takes the first mailbox of the list, or an empty TMailAddress when there is none.
        auto firstOf = [](TMailAddressList all) { return all.empty() ? TMailAddress{} : all.front(); };
        message.From = firstOf(addressesOf(parsed, "From"));
        message.Sender = firstOf(addressesOf(parsed, "Sender"));
        message.To = addressesOf(parsed, "To");
        message.CC = addressesOf(parsed, "Cc");
        message.BCC = addressesOf(parsed, "Bcc");
        message.Subject = subjectOf(parsed);
        // Date stays unset when GMime cannot read one.
        if (GDateTime *date = g_mime_message_get_date(parsed))
            message.Date = g_date_time_to_unix(date);

        GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(parsed));
        // Unmapped headers keep their order and any repeats, each with the value GMime decodes.
        for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
            GMimeHeader *header = g_mime_header_list_get_header_at(headers, i);
            const char *name = g_mime_header_get_name(header);
            if (!isMappedHeader(name))
                message.Headers.emplace_back(text(name), text(g_mime_header_get_value(header)));
        }
    }
};

// The parser keeps parts as ranges of a seekable stream (it persists the
// stream), so attachments are copied out of it rather than out of memory.
TMailMessage parseMessage(GMimeStream *stream, const std::filesystem::path &attachmentFolder)
{
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
    // A null result throws before any attachment file is created.
    GPtr<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!parsed)
        throw Exception("The message could not be read.");
    Parser reader{attachmentFolder, {}, {}};
    reader.readHeaders(parsed.get());
    reader.readBody(g_mime_message_get_mime_part(parsed.get()));
    // Reached only when both steps completed. Any throw before this leaves the files to the
    // SavedFiles destructor.
    reader.saved.keep();
    return std::move(reader.message);
}

} // namespace

TMailAddressList ParseAddressList(const std::string &text)
{
    initGMime();
    TMailAddressList out;
    // Semicolons outside quotes are rewritten first, so "a@x; b@y" yields two mailboxes instead of
    // a group end.
    GPtr<InternetAddressList> list(internet_address_list_parse(nullptr, commaSeparated(text).c_str()));
    appendMailboxes(list.get(), out);
    return out;
}

void TMailMessage::AddAttachment(const std::filesystem::path &file)
{
    TMailPart part;
    part.Kind = TMailPartKind::Attachment;
    // The file name shown is the path's last component. The content is read only when the message
    // is written.
    part.FileName = file.filename().string();
    part.StoredPathName = file.string();
    Parts.push_back(std::move(part));
}

bool TMailMessage::HasAttachment() const
{
    for (const TMailPart &part : Parts)
        if (part.Kind == TMailPartKind::Attachment)
            return true;
    return false;
}

std::vector<std::string> TMailMessage::RecipientAddresses() const
{
    std::vector<std::string> out;
    // Addresses come in To, CC, BCC order, with repeats kept and names left out.
    for (const TMailAddressList *list : {&To, &CC, &BCC})
        for (const TMailAddress &address : *list)
            out.push_back(address.Address);
    return out;
}

void WriteMailMessage(const TMailMessage &message, std::FILE *out)
{
    GPtr<GMimeStream> stream(g_mime_stream_file_new(out));
    // Keeps the stream from closing out when the stream is released, so the caller still owns the
    // FILE.
    g_mime_stream_file_set_owner(GMIME_STREAM_FILE(stream.get()), FALSE);
    writeTo(message, stream.get());
}

std::string FormatMailMessage(const TMailMessage &message)
{
    initGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new());
    writeTo(message, stream.get());
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // Copies the bytes while the memory stream that owns the array is still alive.
    return std::string(reinterpret_cast<const char *>(bytes->data), bytes->len);
}

TMailMessage ParseMailMessage(std::string_view raw, const std::filesystem::path &attachmentFolder)
{
    initGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()));
    return parseMessage(stream.get(), attachmentFolder);
}

TMailMessage ParseMailMessageFile(const std::filesystem::path &file, const std::filesystem::path &attachmentFolder)
{
    initGMime();
    // openForReading throws when the file cannot be opened. Its stream stays alive until
    // parseMessage returns.
    return parseMessage(openForReading(file).get(), attachmentFolder);
}

} // namespace qv
