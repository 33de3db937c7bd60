/*
 * Turns message files into parsed fields and plain text, and drafts into message bytes, using
 * GMime for mail and libxml2 for HTML. Reading takes the headers first and, when asked, the first
 * plain text part, or else the first HTML part reduced to its visible text. Writing builds a GMime
 * message and chooses a subject form and body encoding that read back unchanged. Both start GMime
 * before using it. Strings from the libraries pass through one UTF-8 check, and each owned object
 * or string is released exactly by the side that holds it.
 */
#include "mail/message.hpp"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <libxml/HTMLparser.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace orvane::mail {

namespace {

// One owned GObject reference.
template <class T>
struct Owned {
  T* p = nullptr;
  explicit Owned(T* owned) : p(owned) {}
  // A copy would drop the same reference twice, so copying is ruled out.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) g_object_unref(p);
  }
};

// For strings the caller does not own: the text is copied and `s` is left alone. Null gives an
// empty string, and invalid bytes are replaced, so the result is valid UTF-8.
std::string valid_utf8(const char* s) {
  if (!s) return {};
  if (g_utf8_validate(s, -1, nullptr)) return s;
  gchar* fixed = g_utf8_make_valid(s, -1);
  std::string out = fixed;
  g_free(fixed);
  return out;
}

// For strings handed over by the library: copies the text as valid_utf8 does, then frees the
// original. Null is fine, since g_free ignores it.
std::string taken(char* s) {
  std::string out = valid_utf8(s);
  g_free(s);
  return out;
}

// The date after the last ';' of a Received header.
std::optional<std::int64_t> received_date(const char* value) {
  if (!value) return std::nullopt;
  // The last ";" is used because an earlier one may stand inside a comment of the header.
  const char* semi = std::strrchr(value, ';');
  if (!semi) return std::nullopt;
  GDateTime* date = g_mime_utils_header_decode_date(semi + 1);
  if (!date) return std::nullopt;
  const std::int64_t unix = g_date_time_to_unix(date);
  g_date_time_unref(date);
  return unix;
}

// Both pointers are borrowed from the message and must not be used after it is released.
struct BodyParts {
  GMimeObject* plain = nullptr;
  GMimeObject* html = nullptr;
};

// Has the shape of GMime's foreach callback, so the parent argument goes unused. The first part of
// each kind wins, and text sent as an attachment is never taken for the body.
void find_body(GMimeObject*, GMimeObject* part, gpointer data) {
  auto* found = static_cast<BodyParts*>(data);
  if (!GMIME_IS_TEXT_PART(part) || g_mime_part_is_attachment(GMIME_PART(part))) return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  if (!found->plain && g_mime_content_type_is_type(type, "text", "plain")) found->plain = part;
  if (!found->html && g_mime_content_type_is_type(type, "text", "html")) found->html = part;
}

std::string part_text(GMimeObject* part) { return taken(g_mime_text_part_get_text(GMIME_TEXT_PART(part))); }

void add_recipients(InternetAddressList* list, std::vector<Parsed::Recipient>& out) {
  if (!list) return;
  const int n = internet_address_list_length(list);
  for (int i = 0; i < n; ++i) {
    InternetAddress* ia = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(ia)) {
      add_recipients(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(ia)) {
      out.push_back({valid_utf8(internet_address_get_name(ia)),
                     valid_utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)))});
    }
  }
}

}  // namespace

void init_gmime() {
  // call_once lets several threads come here at the same time: one runs g_mime_init and the others
  // wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Throws std::runtime_error when the file cannot be opened or parsed. Without `with_body`, both
// the content and the To recipients stay empty.
Parsed parse_file(const std::filesystem::path& path, bool with_body) {
  init_gmime();
  GError* error = nullptr;
  GMimeStream* stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, &error);
  if (!stream) {
    std::string why = error ? error->message : "cannot open";
    g_clear_error(&error);
    throw std::runtime_error(path.string() + ": " + why);
  }
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream));
  // The parser holds its own reference to the stream, so ours can go now; the stream is closed
  // along with the parser.
  g_object_unref(stream);
  Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
  if (!message.p) throw std::runtime_error(path.string() + ": not a message");

  Parsed out;
  out.message_id = valid_utf8(g_mime_message_get_message_id(message.p));
  out.subject = valid_utf8(g_mime_message_get_subject(message.p));
  InternetAddressList* from = g_mime_message_get_from(message.p);
  if (from && internet_address_list_length(from) > 0) {
    out.sender = taken(internet_address_list_to_string(from, nullptr, FALSE));
  }
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message.p));
  const int count = g_mime_header_list_get_count(headers);
  // Each server puts its Received header on top, so the first one with a readable date is the
  // latest. One without a date is passed over and the next is tried.
  for (int i = 0; i < count && !out.received_unix; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(header), "Received") == 0) {
      out.received_unix = received_date(g_mime_header_get_value(header));
    }
  }
  if (!out.received_unix) {
    // This date still belongs to the message and is not released here, unlike the one in
    // received_date.
    if (GDateTime* date = g_mime_message_get_date(message.p)) out.received_unix = g_date_time_to_unix(date);
  }
  if (with_body) {
    BodyParts parts;
    GMimeObject* top = g_mime_message_get_mime_part(message.p);
    if (top) {
      // The foreach call visits only what lies below a multipart, so the top part is checked by
      // itself. That is what finds the body of a message with a single part.
      find_body(nullptr, top, &parts);
      if (GMIME_IS_MULTIPART(top)) g_mime_multipart_foreach(GMIME_MULTIPART(top), find_body, &parts);
    }
    // Plain text is preferred even when the HTML part comes first in the message.
    if (parts.plain) {
      out.content = part_text(parts.plain);
    } else if (parts.html) {
      out.content = html_to_text(part_text(parts.html));
    }
    add_recipients(g_mime_message_get_to(message.p), out.to);
  }
  return out;
}

std::string format_utc(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // A four-digit year gives 20 characters, which fit in the buffer with room to spare.
  std::array<char, 32> buf{};
  std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf.data();
}

namespace {

bool is_block(const char* name) {
  static constexpr std::array<const char*, 22> kBlocks = {
      "p",  "div", "br", "li", "ul",         "ol",    "tr",      "table",   "h1",     "h2",   "h3",
      "h4", "h5",  "h6", "hr", "blockquote", "pre",   "section", "article", "header", "footer", "dd"};
  for (const char* b : kBlocks) {
    if (g_ascii_strcasecmp(name, b) == 0) return true;
  }
  return false;
}

// Ends the current line without ever adding an empty one: "a " becomes "a\n", while "a\n" and an
// empty text stay as they are. This is why nested blocks, which call it several times in a row,
// give a single line break.
void newline(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

// Goes through a node and its following siblings, and into children by recursion. All levels
// append to the same `out`, so white space is collapsed across element borders as well: "a <b>
// b</b>" gives "a b".
void walk(xmlNode* node, std::string& out, bool pre) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      const char* text = reinterpret_cast<const char*>(n->content);
      if (!text) continue;
      if (pre) {
        // Inside pre, the text is kept as written, with its spaces and line breaks.
        out += text;
        continue;
      }
      for (const char* p = text; *p; ++p) {
        const bool space = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f';
        if (space) {
          // A space is added only after visible text, so runs shrink to one and no line begins
          // with a space.
          if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else {
          out += *p;
        }
      }
    } else if (n->type == XML_ELEMENT_NODE) {
      const char* name = reinterpret_cast<const char*>(n->name);
      if (g_ascii_strcasecmp(name, "script") == 0 || g_ascii_strcasecmp(name, "style") == 0 ||
          g_ascii_strcasecmp(name, "head") == 0 || g_ascii_strcasecmp(name, "title") == 0) {
        // Skips the whole subtree, since what these elements hold is never shown as page text.
        continue;
      }
      const bool block = is_block(name);
      if (block) newline(out);
      // `pre` is passed down, so elements nested inside a pre keep their white space too.
      walk(n->children, out, pre || g_ascii_strcasecmp(name, "pre") == 0);
      if (block) newline(out);
    }
  }
}

}  // namespace

std::string html_to_text(std::string_view html) {
  if (html.empty()) return {};
  // Mail HTML is often malformed, so the parser recovers where it can and stays quiet about
  // errors. NONET keeps it from fetching anything over the network.
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return {};
  std::string out;
  // A document without a root element gives null here, and walk then adds nothing.
  walk(xmlDocGetRootElement(doc), out, false);
  xmlFreeDoc(doc);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && (out[start] == '\n' || out[start] == ' ')) ++start;
  return valid_utf8(out.c_str() + start);
}

// Expects valid UTF-8, because the length of each character is read from its first byte alone.
// Text within the limit comes back unchanged.
std::string cut_utf16(std::string text, std::size_t limit) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Only characters of four bytes lie above U+FFFF and need a surrogate pair, which is two
    // units.
    const std::size_t need = len == 4 ? 2 : 1;
    if (units + need > limit) {
      // `i` is the start of the character that does not fit, so the cut falls between two
      // characters.
      text.resize(i);
      text += "\n…";
      return text;
    }
    units += need;
    i += len;
  }
  return text;
}

namespace {

// A header text as encoded words (base64, UTF-8), each at most 75 characters, never splitting a
// character: for texts GMime would otherwise write with their line breaks.
std::string encoded_words(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // 45 bytes give 60 base64 characters, 72 with the markers.
    std::size_t end = std::min(text.size(), i + 45);
    while (end < text.size() && end > i && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // With 44 ASCII bytes followed by "한", the 45th byte is the first of that character, so `end`
    // steps back to 44 and the next word begins with the whole character.
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text.data() + i), end - i);
    // Each further word goes on a folded line. Readers drop the white space between neighbouring
    // encoded words, so the pieces join up without a gap.
    if (!out.empty()) out += "\n ";
    out += "=?utf-8?b?";
    out += b64;
    out += "?=";
    g_free(b64);
    i = end;
  }
  return out;
}

// Texts that GMime would not give back as they are: line breaks and other controls, white space
// at either end (trimmed by readers), and text that reads as an encoded word itself.
bool needs_words(std::string_view text) {
  // The bytes are read as unsigned; as signed values, those of non-ASCII text could be negative
  // and count as controls.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return true;
  return text.find("=?") != std::string_view::npos;
}

}  // namespace

// Returns the whole message, headers and body, ready to be stored as a file. Bcc recipients are
// written as a header too, so the draft keeps them.
std::string compose_draft(const DraftMessage& draft) {
  init_gmime();
  Owned<GMimeMessage> message(g_mime_message_new(TRUE));
  GMimeMessage* m = message.p;
  // Without a name, null is passed and the header holds the bare address.
  g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, draft.full_name.empty() ? nullptr : draft.full_name.c_str(),
                             draft.sender.c_str());
  for (const auto& a : draft.to) g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_TO, nullptr, a.c_str());
  for (const auto& a : draft.cc) g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_CC, nullptr, a.c_str());
  for (const auto& a : draft.bcc) g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_BCC, nullptr, a.c_str());
  if (needs_words(draft.subject)) {
    // GMime would fold a subject's own line breaks into the header, and readers trim its ends: as
    // encoded words they stay text.
    g_mime_object_set_header(GMIME_OBJECT(m), "Subject", "", "utf-8");
    // The empty header set above exists only so that there is an entry to give the raw value to.
    GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(GMIME_OBJECT(m)), "Subject");
    // A raw value is written out as it stands, so it brings its own space after the colon and its
    // own final line break.
    g_mime_header_set_raw_value(header, (" " + encoded_words(draft.subject) + "\n").c_str());
  } else {
    g_mime_message_set_subject(m, draft.subject.c_str(), "utf-8");
  }
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(m, now);
  g_date_time_unref(now);
  std::array<char, 256> host{};
  // The name is also replaced when it is empty, so the message id always has a host part.
  if (::gethostname(host.data(), host.size() - 1) != 0 || !host[0]) std::strcpy(host.data(), "localhost");
  char* id = g_mime_utils_generate_message_id(host.data());
  g_mime_message_set_message_id(m, id);
  g_free(id);

  Owned<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
  GMimeStream* content = g_mime_stream_mem_new_with_buffer(draft.body.data(), draft.body.size());
  // The default encoding marks these bytes as not yet encoded; the encoding for the written
  // message is chosen below.
  GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(content, GMIME_CONTENT_ENCODING_DEFAULT);
  g_object_unref(content);
  g_mime_part_set_content(GMIME_PART(part.p), wrapper);
  g_object_unref(wrapper);
  g_mime_text_part_set_charset(part.p, "utf-8");
  // GMime writes a text that does not end with a line break with one (7bit or quoted-printable),
  // and quoted-printable turns a lone carriage return into a line break; base64 keeps every byte.
  GMimeContentEncoding encoding =
      g_mime_part_get_best_content_encoding(GMIME_PART(part.p), GMIME_ENCODING_CONSTRAINT_7BIT);
  const bool cr = draft.body.find('\r') != std::string::npos;
  // The check for an empty body comes first because back() must not be called on an empty string.
  const bool open_end = !draft.body.empty() && draft.body.back() != '\n';
  if (cr || open_end) encoding = GMIME_CONTENT_ENCODING_BASE64;
  g_mime_part_set_content_encoding(GMIME_PART(part.p), encoding);
  // The message takes its own reference to the part, so both can be released independently when
  // the function ends.
  g_mime_message_set_mime_part(m, GMIME_OBJECT(part.p));

  Owned<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(m), nullptr, out.p);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
  // The byte array belongs to the stream, so it is copied before `out` is released. The length is
  // passed along, so a zero byte does not end the text early.
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace orvane::mail
