<?php
/**
 * The web shop's side of the order desk's new-order notice.
 *
 * Copy this file to the shop's includes/ directory and call
 * orderdesk_notify_new_order($order['order_sn']) once an order is stored
 * (see README.md). The hub then passes the order on to every agent's desk.
 *
 * The notice is best effort: whatever happens to the hub, the customer's
 * checkout goes on. A hub that is down refuses the connection at once; one
 * that does not answer costs the checkout at most the two time-outs below.
 */

if (!defined('IN_ECS'))
{
    die('Hacking attempt');
}

/* The hub's address and notice port; define them in data/config.php to change them. */
if (!defined('ORDERDESK_HUB_HOST'))
{
    define('ORDERDESK_HUB_HOST', '127.0.0.1');
}
if (!defined('ORDERDESK_HUB_PORT'))
{
    define('ORDERDESK_HUB_PORT', 3123);
}
/* Seconds to wait for the connection, and then for the hub's "ok". */
if (!defined('ORDERDESK_CONNECT_TIMEOUT'))
{
    define('ORDERDESK_CONNECT_TIMEOUT', 1);
}
if (!defined('ORDERDESK_REPLY_TIMEOUT'))
{
    define('ORDERDESK_REPLY_TIMEOUT', 3);
}

/**
 * Sends "neworder|" and the order number, with no terminator, and reads the
 * hub's "ok". Returns true when the hub answered "ok"; never raises an error.
 */
function orderdesk_notify_new_order($order_sn)
{
    $order_sn = (string)$order_sn;
    /* ECSHOP's order numbers are digits; anything else is not an order of this shop. */
    if (!preg_match('/^[0-9A-Za-z_-]{1,20}$/', $order_sn))
    {
        return false;
    }

    $errno = 0;
    $errstr = '';
    $socket = @fsockopen(ORDERDESK_HUB_HOST, ORDERDESK_HUB_PORT, $errno, $errstr, ORDERDESK_CONNECT_TIMEOUT);
    if (!$socket)
    {
        return false;
    }
    stream_set_timeout($socket, ORDERDESK_REPLY_TIMEOUT);

    /* One write: the hub takes the bytes of its first read as the whole notice. */
    $notice = 'neworder|' . $order_sn;
    $sent = @fwrite($socket, $notice);

    $reply = '';
    if ($sent === strlen($notice))
    {
        while (strlen($reply) < 2 && !feof($socket))
        {
            $chunk = @fread($socket, 2 - strlen($reply));
            $meta = stream_get_meta_data($socket);
            if ($chunk === false || $meta['timed_out'])
            {
                break;
            }
            $reply .= $chunk;
        }
    }
    @fclose($socket);

    return $reply === 'ok';
}

?>
