// The dictionary for tests that check texts outside React (page tests compare what the page shows).
export * from "./dictionary";
// The texts added beside the fixed key set, for tests that go through every text of a language.
export { ADDED } from "./texts/added";
