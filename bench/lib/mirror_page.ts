// What the reference-projection page benchmark puts into the page: the builder, the signature
// and the link index they read.
export { buildReferenceProjection, referenceSignature, EMPTY_RECORDS } from "@/lib/mirrors";
export { buildLinkIndex } from "@/lib/workspace";
