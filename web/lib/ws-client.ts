// The pages' WebSocket client; its parts live in ./ws/.
export * from './ws';
