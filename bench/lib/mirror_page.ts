// What the reference-projection page benchmark puts into the page: what the window computes of
// the mirror on each change (the signature of its inputs and the records' part it sends; the
// notes' links are the back end's).
export { collectRecordsPart, referenceSignature, EMPTY_RECORDS } from "@/lib/mirrors";
