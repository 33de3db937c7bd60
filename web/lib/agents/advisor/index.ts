// The change advisor: the facts of changed items, one judge per kind, the findings as advice
// comments and the actions as inbox cards.
export {
  runChangeAdvisor,
  adviseChanges,
  advisorRunning,
  gatherAdvisorContext,
  advisorDeps,
  adviceBody,
  adviceTarget,
  actionCards,
  type AdvisorRunContext,
  type AdvisorDeps,
} from "./run";
export {
  provideAdvisorHost,
  advisorHost,
  type AdvisorHost,
  type AdvisorSwitches,
  type AdviceTarget,
  type AdviceWrite,
  type AdvisorCommentView,
  type AdviceRefRecord,
} from "./host";
export { type SheetLike, type SheetTopic, type SheetTopicRef, type TopicReaders, type TopicProgress, sheetFacts, sheetsOfChange } from "./sheetFacts";
export { bodyFacts, credentialKey, maskCredentials, type Fact as AdvisorFact, type ResourceRef as AdvisorResourceRef } from "./facts";
export {
  issueKeyOf,
  issueKeySlug,
  parseJudgeAnswer,
  judgeUserMessage,
  judgeSystem,
  type Finding as AdvisorJudgeFinding,
  type JudgeAnswer,
} from "./judge";
export { aggregateFindings } from "./aggregate";
