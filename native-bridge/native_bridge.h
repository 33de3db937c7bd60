/* The native bridge's C interface. Every function that answers text answers a NUL-terminated
 * UTF-8 string allocated with the C allocator (or null); the caller copies it and releases it
 * once with orvane_free_cstr. */
#ifndef ORVANE_NATIVE_BRIDGE_H
#define ORVANE_NATIVE_BRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Releases a string that a bridge function answered; null is ignored. */
void orvane_free_cstr(char* text);

/* The sentence embedding of `text` (null reads as the empty text) as the JSON text
 * {"language":<code>,"vector":[<numbers>]}. This desktop has no sentence-embedding service, so
 * the answer is always the failure text {"language":"","vector":[]}, and the graph scores by its
 * own feature vectors. */
char* orvane_nl_sentence_embedding_json(const char* text);

#ifdef __cplusplus
}
#endif

#endif
