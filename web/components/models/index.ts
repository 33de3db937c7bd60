// The model manager's views: the local-model section of the settings and its contribution.
export { contributeModels } from "./contribute";
export { ModelSection } from "./ModelSection";
