/** The names of the product analytics events; the table itself sends nothing. */
export const ANALYTICS_EVENTS = {
  USER_SIGNED_UP: 'user_signed_up',
  USER_SIGNED_IN: 'user_signed_in',
  USER_SIGNED_OUT: 'user_signed_out',
  OAUTH_SIGN_IN_STARTED: 'oauth_sign_in_started',
  OAUTH_SIGN_IN_COMPLETED: 'oauth_sign_in_completed',
  PASSWORD_RESET_REQUESTED: 'password_reset_requested',
  PASSWORD_RESET_COMPLETED: 'password_reset_completed',
  EMAIL_VERIFICATION_COMPLETED: 'email_verification_completed',
  DOWNLOAD_PAGE_VIEWED: 'download_page_viewed',
  DOWNLOAD_BUTTON_CLICKED: 'download_button_clicked',
  DOWNLOAD_OPTIONS_DIALOG_OPENED: 'download_options_dialog_opened',
  CHAT_OPENED: 'chat_opened',
  CHAT_MESSAGE_SENT: 'chat_message_sent',
  CHAT_RESPONSE_RECEIVED: 'chat_response_received',
  CHAT_ERROR: 'chat_error',
  CHAT_CLEARED: 'chat_cleared',
  CHAT_CODE_SAVED_AS_SNIPPET: 'chat_code_saved_as_snippet',
  CHAT_CODE_ADDED_TO_SNIPPET: 'chat_code_added_to_snippet',
} as const;

export type AnalyticsEventName = (typeof ANALYTICS_EVENTS)[keyof typeof ANALYTICS_EVENTS];
