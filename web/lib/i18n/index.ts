export * from "./dictionary";
export { currentLang, setLang, subscribeLang } from "./language";
export { I18nProvider, useI18n, useLang, type I18n } from "./I18nProvider";
