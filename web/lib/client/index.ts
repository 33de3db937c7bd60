export * from "./shell";
export * from "./events";
export * from "./storage";
export * from "./bridge";
export * from "./backend";
export * from "./pickers";
export { createQueryClient } from "./query";
export * from "./shareClient";
