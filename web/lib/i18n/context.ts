// The language context: what the provider (components/i18n) hands down, and the hooks that read it.
import { createContext, useContext, useSyncExternalStore } from "react";

import { type Lang, type TFunction, translator } from "./dictionary";
import { currentLang, setLang, subscribeLang } from "./language";

export interface I18n {
  lang: Lang;
  setLang: (value: Lang) => void;
  t: TFunction;
}

const english = translator("en");
const fallback: I18n = { lang: "en", setLang: () => {}, t: english };
export const I18nContext = createContext<I18n>(fallback);

/** The current UI language with its setter; re-renders on change ("en" when pre-rendered). */
export function useLang(): { lang: Lang; setLang: (value: Lang) => void } {
  const lang = useSyncExternalStore(subscribeLang, currentLang, () => "en" as Lang);
  return { lang, setLang };
}

/** {lang, setLang, t} of the nearest provider; English outside any provider. */
export function useI18n(): I18n {
  return useContext(I18nContext);
}
