// Web links in notes: link previews (the host's `unfurl`, its sources and the page reader), and
// the links that get cards of their own (Figma files, videos).
export * from "./preview";
export { decodeEntities, pageYields, readPage, resolveHttpUrl, type PageFields } from "./pageReader";
export {
  createUnfurl,
  linkPreview,
  PAGE_READER_MAX_CHARS,
  PAGE_READER_TIMEOUT_MS,
  SOURCE_TIMEOUT_MS,
  unfurl,
  UNFURL_CACHE_KEY,
  UNFURL_CACHE_LIMIT,
  UNFURL_MAX_AGE_MS,
  type Unfurl,
  type UnfurlDeps,
} from "./unfurl";
export * from "./figma";
export * from "./youtube";
