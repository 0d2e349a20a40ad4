// The update prompt: the provider and hook, the corner banner, the idle restart and the settings card.
export { ApplicationUpdatesCard } from "./application-updates-card";
export { UpdateBanner } from "./update-banner";
export { UpdateProvider, useAppUpdate, type AppUpdate, type UpdateStatus } from "./update-provider";
export { UpdateRestartCountdown } from "./update-restart-countdown";
