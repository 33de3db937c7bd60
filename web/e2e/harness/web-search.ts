// A page harness for the AI features' web: search, page reading and page fetching as the AI face
// offers them, over the page's own bridge connection or desktop channel, and the service
// addresses' key.
export { fetchPage, readPage, webSearch } from "@/lib/ai";
export { SERVICE_ADDRESSES_KEY } from "@/lib/client";
