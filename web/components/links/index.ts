// Web links' views: the link preview hook that cards use.
export { useLinkPreview } from "./useLinkPreview";
