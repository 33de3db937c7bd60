// Getting started's views: the panel, and the contribution that places it in the frame.
export { contributeOnboarding } from "./contribute";
export { OnboardingPanel, type OnboardingPanelProps } from "./OnboardingPanel";
