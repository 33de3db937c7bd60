// A page harness for link previews: the window's `unfurl` over the page's own bridge connection
// and storage, and the key its results are kept under.
export { unfurl, UNFURL_CACHE_KEY } from "@/lib/links";
