// What the reference-projection page benchmark puts into the page: the builder, the signature
// and the link index they read, with the patch a note's save makes to it.
export { buildReferenceProjection, referenceSignature, EMPTY_RECORDS } from "@/lib/mirrors";
export { buildLinkIndex, patchLinkIndex } from "@/lib/workspace";
