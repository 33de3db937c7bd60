// What the ontology benchmark puts into the page: the reasoner, the ontology run with the
// in-memory graph and model stand-ins, and the helpers that shape their inputs.
export { createOntologyRun, normalizeObjectType, reasonOntology, textToken } from "@/lib/graph";
export { fakeDeps, fakeGraph, fakeModel } from "@/lib/graph/testing";
