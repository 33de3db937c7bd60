export { contributeMindmap } from "./contribute";
