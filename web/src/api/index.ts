export { ApiError, errorBodyMessage } from './apiError';
export { request, get, post, put, del, streamPost, setApiEnvironment, setAccessTokenSource, NOT_CONFIGURED, type ApiEnvironment, type StreamHandle } from './apiClient';
export { ServerSentEventParser, readServerSentEvents, type StreamEvent } from './serverSentEvents';
export { chat, streamChat, CLOUD_CHAT_PATH, CLIENT_PROTOCOL, type CloudChatAnswer, type CloudChatRequest } from './cloudChat';
