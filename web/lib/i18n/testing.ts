// The dictionary for tests that check texts outside React (page tests compare what the page shows).
export * from "./dictionary";
